#pragma once

#include <QList>
#include <QObject>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "core/network/network_probe.h"
#include "core/network/telemetry_extra.h"
#include "core/pc/system_stats.h"

namespace quillarene {

// The dashboard's live figures: the last 60 CPU, memory, download and upload values, the
// current speeds, the latest system sample and ping results. Samples only while started.
class PerfMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<double> cpuHistory READ cpuHistory NOTIFY changed)
    Q_PROPERTY(QList<double> ramHistory READ ramHistory NOTIFY changed)
    Q_PROPERTY(QList<double> rxHistory READ rxHistory NOTIFY changed)
    Q_PROPERTY(QList<double> txHistory READ txHistory NOTIFY changed)
    // The latest sample's keys, empty before the first.
    Q_PROPERTY(QVariantMap last READ lastMap NOTIFY changed)
    Q_PROPERTY(double rxMbps READ rxMbps NOTIFY changed)
    Q_PROPERTY(double txMbps READ txMbps NOTIFY changed)
    // {ms, sent, lost}, empty before the first result.
    Q_PROPERTY(QVariantMap gateway READ gatewayMap NOTIFY changed)
    Q_PROPERTY(QVariantMap internet READ internetMap NOTIFY changed)

public:
    static constexpr int kCapacity = 60;
    static constexpr qint64 kSystemPeriodMs = 1000;
    static constexpr qint64 kNetPeriodMs = 6000;

    // Owns its own sampler and probe (their baselines are the monitor's alone).
    PerfMonitor(std::unique_ptr<SystemSampler> sampler, std::unique_ptr<TelemetryExtra> probe,
                Clock& clock = SystemClock::instance(), QObject* parent = nullptr);
    ~PerfMonitor() override;
    // The dashboard's monitor over this PC's own sampler and probe (the probe aimed at the
    // cloud API's host): the Windows ones outside developer mode on Windows.
    static std::unique_ptr<PerfMonitor> forThisPc(bool developer,
                                                  Clock& clock = SystemClock::instance(),
                                                  QObject* parent = nullptr);

    // One system tick and one network tick at once, then the periodic ticks; nothing when
    // already started.
    Q_INVOKABLE void start();
    // Cancels the ticks; the figures stay.
    Q_INVOKABLE void stop();
    // Stops for good and lets the listeners go; a tick under way ends without effect.
    Q_INVOKABLE void dispose();

    QList<double> cpuHistory() const { return cpuHistory_; }
    QList<double> ramHistory() const { return ramHistory_; }
    QList<double> rxHistory() const { return rxHistory_; }
    QList<double> txHistory() const { return txHistory_; }
    const std::optional<SystemSample>& last() const { return last_; }
    double rxMbps() const { return rxMbps_; }
    double txMbps() const { return txMbps_; }
    const std::optional<PingStat>& gateway() const { return gateway_; }
    const std::optional<PingStat>& internet() const { return internet_; }
    QVariantMap lastMap() const { return last_ ? last_->toVariantMap() : QVariantMap(); }
    QVariantMap gatewayMap() const { return gateway_ ? gateway_->toVariantMap() : QVariantMap(); }
    QVariantMap internetMap() const {
        return internet_ ? internet_->toVariantMap() : QVariantMap();
    }

    bool started() const { return systemTimer_ != nullptr; }
    bool netBusy() const { return netBusy_; }
    bool disposed() const { return disposed_; }

signals:
    void changed();

private:
    void systemTick();
    void netTick();
    void apply(const QJsonObject& map);
    static void append(QList<double>& history, double value);

    std::unique_ptr<SystemSampler> sampler_;
    std::unique_ptr<TelemetryExtra> probe_;
    Clock& clock_;
    QList<double> cpuHistory_, ramHistory_, rxHistory_, txHistory_;
    std::optional<SystemSample> last_;
    double rxMbps_ = 0;
    double txMbps_ = 0;
    std::optional<PingStat> gateway_;
    std::optional<PingStat> internet_;
    std::unique_ptr<Timer> systemTimer_;
    std::unique_ptr<Timer> netTimer_;
    bool disposed_ = false;
    bool netBusy_ = false;
};

}  // namespace quillarene
