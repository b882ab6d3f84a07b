#include "core/pc_probes.h"

#include "core/network_probe.h"

#ifdef Q_OS_WIN
#include "core/windows_network_probe.h"
#include "core/windows_system_sampler.h"
#endif

namespace quillarene {

std::unique_ptr<SystemSampler> makeSystemSampler(bool developer) {
#ifdef Q_OS_WIN
    if (!developer) return std::make_unique<WindowsSystemSampler>();
#else
    Q_UNUSED(developer);
#endif
    return std::make_unique<MemorySystemSampler>();
}

std::unique_ptr<TelemetryExtra> makeNetworkProbe(const QString& host, Clock& clock,
                                                 bool developer) {
#ifdef Q_OS_WIN
    if (!developer) return std::make_unique<WindowsNetworkProbe>(host, clock);
#else
    Q_UNUSED(host);
    Q_UNUSED(clock);
    Q_UNUSED(developer);
#endif
    return std::make_unique<MemoryNetworkProbe>();
}

}  // namespace quillarene
