#include "core/pc/windows_system_sampler.h"

namespace quillarene {

std::optional<SystemSample> WindowsSystemSampler::sample() {
    const auto figures = native_.sample();
    if (!figures) return std::nullopt;
    return SystemSample::fromFigures(*figures);
}

}  // namespace quillarene
