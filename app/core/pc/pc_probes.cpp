/*
 * Picks the live Windows implementations or the in-memory ones, first by the build and then by the
 * developer flag.
 */
#include "core/pc/pc_probes.h"

#include "core/network/network_probe.h"

#include "base/platform.h"
#include "core/network/windows_network_probe.h"
#include "core/pc/windows_system_sampler.h"

namespace quillarene {

std::unique_ptr<SystemSampler> makeSystemSampler(bool developer) {
    // Outside a template the untaken branch is still type-checked, so the Windows classes' headers
    // have to compile on other platforms too.
    if constexpr (kWindowsBuild) {
        if (!developer) return std::make_unique<WindowsSystemSampler>();
    }
    return std::make_unique<MemorySystemSampler>();
}

std::unique_ptr<TelemetryExtra> makeNetworkProbe(const QString& host, Clock& clock,
                                                 bool developer) {
    if constexpr (kWindowsBuild) {
        if (!developer) return std::make_unique<WindowsNetworkProbe>(host, clock);
    }
    return std::make_unique<MemoryNetworkProbe>();
}

}  // namespace quillarene
