#pragma once

#include "core/network/network_probe.h"

namespace quillarene {

// The PC's adapters, routes and ICMP echoes through the IP Helper API.
class WindowsNetSource final : public NetSource {
public:
    std::optional<InterfaceCounters> interfaceCounters() override;
    std::optional<QString> defaultGateway() override;
    EchoList pingHost(const QString& host) override;
};

// The network probe of this PC, aimed at host.
class WindowsNetworkProbe final : public NetworkProbe {
public:
    WindowsNetworkProbe(QString host, Clock& clock, QObject* parent = nullptr);
};

}  // namespace quillarene
