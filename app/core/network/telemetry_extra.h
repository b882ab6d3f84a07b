#pragma once

#include <QJsonObject>
#include <QObject>
#include <functional>
#include <optional>

namespace quillarene {

// An extra source of telemetry keys (network probe, Steam downloads).
class TelemetryExtra {
public:
    virtual ~TelemetryExtra() = default;
    // done gets the keys, or nothing on failure; it may never come (the caller times out).
    virtual void collect(QObject* context,
                         std::function<void(std::optional<QJsonObject>)> done) = 0;
};

}  // namespace quillarene
