#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "core/network/net_tables.h"
#include "core/network/telemetry_extra.h"

namespace quillarene {

// Round trips of one burst in milliseconds, nothing for a lost echo.
using EchoList = std::vector<std::optional<std::uint32_t>>;

// {"ms": mean of the answered (null when none), "sent", "lost"}.
QJsonObject pingSummary(const EchoList& echoes);

// One burst's summary as the dashboard shows it.
struct PingStat {
    std::optional<int> ms;
    int sent = 0;
    int lost = 0;  // 0..sent

    // Nothing unless an object with numeric "sent" (at least 1 once whole) and "lost".
    static std::optional<PingStat> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    QVariantMap toVariantMap() const;
    bool operator==(const PingStat&) const = default;
};

// What the probe reads of the PC's network.
class NetSource {
public:
    virtual ~NetSource() = default;
    // On the UI thread: the physical adapters' counters, nothing without an interface table.
    virtual std::optional<InterfaceCounters> interfaceCounters() = 0;
    // On the UI thread: the default gateway's address, nothing when there is none.
    virtual std::optional<QString> defaultGateway() = 0;
    // On a background worker (two at once): one burst of four echoes to a name or address.
    virtual EchoList pingHost(const QString& host) = 0;
};

// Download and upload rates of the physical adapters and two ping bursts, the gateway and the
// internet host, as telemetry keys "rx", "tx", "gw" and "net".
class NetworkProbe : public QObject, public TelemetryExtra {
    Q_OBJECT
public:
    NetworkProbe(QString host, Clock& clock, std::shared_ptr<NetSource> source,
                 QObject* parent = nullptr);
    ~NetworkProbe() override;

    void collect(QObject* context, std::function<void(std::optional<QJsonObject>)> done) override;
    const QString& host() const { return host_; }

private:
    QString host_;
    Clock& clock_;
    std::shared_ptr<NetSource> source_;
    InterfaceRateMeter meter_;
    std::vector<QPointer<QThread>> workers_;  // bursts under way, waited for on destruction
};

// Developer mode and Linux: answers the keys it was given (none by default), touching nothing.
class MemoryNetworkProbe final : public TelemetryExtra {
public:
    explicit MemoryNetworkProbe(QJsonObject keys = {}) : keys_(std::move(keys)) {}
    void collect(QObject*, std::function<void(std::optional<QJsonObject>)> done) override {
        ++collects_;
        done(keys_);
    }
    void setKeys(QJsonObject keys) { keys_ = std::move(keys); }
    int collects() const { return collects_; }

private:
    QJsonObject keys_;
    int collects_ = 0;
};

// The cloud API's host name: the internet target of the ping.
QString cloudPingHost();

}  // namespace quillarene
