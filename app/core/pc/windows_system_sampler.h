#pragma once

#include "core/pc/system_sampler_win32.h"
#include "core/pc/system_stats.h"

namespace quillarene {

// The PC's figures through kernel32; its own CPU baseline.
class WindowsSystemSampler final : public SystemSampler {
public:
    std::optional<SystemSample> sample() override;

private:
    SystemSamplerWin32 native_;
};

}  // namespace quillarene
