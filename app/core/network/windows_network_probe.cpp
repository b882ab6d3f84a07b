/*
 * Hands the Win32 network functions to the shared probe as its source of counters, gateway and
 * echoes, converting between QString and std::string on the way.
 */
#include "core/network/windows_network_probe.h"

#include "core/network/network_win32.h"

namespace quillarene {

std::optional<InterfaceCounters> WindowsNetSource::interfaceCounters() {
    return interfaceCountersWin32();
}

std::optional<QString> WindowsNetSource::defaultGateway() {
    const auto gateway = defaultGatewayWin32();
    if (!gateway) return std::nullopt;
    return QString::fromStdString(*gateway);
}

EchoList WindowsNetSource::pingHost(const QString& host) {
    // With the default resolver, a name lookup may wait up to 3 s before the echoes start.
    return pingHostWin32(host.toStdString());
}

WindowsNetworkProbe::WindowsNetworkProbe(QString host, Clock& clock, QObject* parent)
    : NetworkProbe(std::move(host), clock, std::make_shared<WindowsNetSource>(), parent) {}

}  // namespace quillarene
