/*
 * Feeds the dashboard's figures from two timers, one for the system sample and one for the network
 * probe. A sample is returned at once, while the probe answers through a callback, and netBusy_
 * keeps a second collection from starting meanwhile. Stopping keeps the histories for a later
 * start; after dispose, start does nothing.
 */
#include "core/pc/perf_monitor.h"

#include <QPointer>

#include "core/pc/pc_probes.h"

namespace quillarene {

PerfMonitor::PerfMonitor(std::unique_ptr<SystemSampler> sampler,
                         std::unique_ptr<TelemetryExtra> probe, Clock& clock, QObject* parent)
    : QObject(parent), sampler_(std::move(sampler)), probe_(std::move(probe)), clock_(clock) {}

PerfMonitor::~PerfMonitor() = default;

std::unique_ptr<PerfMonitor> PerfMonitor::forThisPc(bool developer, Clock& clock, QObject* parent) {
    return std::make_unique<PerfMonitor>(makeSystemSampler(developer),
                                         makeNetworkProbe(cloudPingHost(), clock, developer), clock,
                                         parent);
}

void PerfMonitor::start() {
    // systemTimer_ doubles as the started flag, so stop has to leave it null.
    if (systemTimer_ || disposed_) return;
    systemTick();
    netTick();  // not awaited
    systemTimer_ = clock_.createTimer();
    connect(systemTimer_.get(), &Timer::timeout, this, &PerfMonitor::systemTick);
    systemTimer_->start(kSystemPeriodMs);
    netTimer_ = clock_.createTimer();
    connect(netTimer_.get(), &Timer::timeout, this, &PerfMonitor::netTick);
    netTimer_->start(kNetPeriodMs);
}

void PerfMonitor::stop() {
    // stop may run inside a tick that one of these timers fired.
    for (auto* timer : {&systemTimer_, &netTimer_})
        if (*timer) {
            (*timer)->stop();
            // Releasing makes the pointer null at once, while the timer object lives on until
            // control is back in the event loop.
            timer->release()->deleteLater();
        }
}

void PerfMonitor::dispose() {
    disposed_ = true;
    stop();
    disconnect(this, &PerfMonitor::changed, nullptr, nullptr);
}

void PerfMonitor::append(QList<double>& history, double value) {
    history.append(value);
    if (history.size() > kCapacity) history.removeFirst();
}

void PerfMonitor::systemTick() {
    if (disposed_) return;
    const std::optional<SystemSample> sample = sampler_->sample();
    // A failed sample leaves the previous figures in place and emits nothing.
    if (!sample) return;
    last_ = sample;
    // The first sample may lack a CPU share, so this history can be shorter than the memory one.
    if (sample->cpu) append(cpuHistory_, *sample->cpu);
    append(ramHistory_, sample->ram);
    emit changed();
}

void PerfMonitor::netTick() {
    if (netBusy_ || disposed_) return;
    netBusy_ = true;
    // The callback may come after the monitor is gone; the QPointer is then null.
    QPointer<PerfMonitor> self(this);
    try {
        probe_->collect(this, [self](std::optional<QJsonObject> map) {
            if (!self) return;
            if (self->disposed_) {
                self->netBusy_ = false;
                return;
            }
            // An exception must not skip the reset of netBusy_, or later ticks would collect
            // nothing.
            try {
                self->apply(map.value_or(QJsonObject()));
            } catch (...) {
            }
            self->netBusy_ = false;
        });
    } catch (...) {
        netBusy_ = false;
    }
}

void PerfMonitor::apply(const QJsonObject& map) {
    const QJsonValue rx = map.value(QStringLiteral("rx"));
    const QJsonValue tx = map.value(QStringLiteral("tx"));
    // Both rates are required, so the two histories grow in step. 1250000 bytes per second become
    // 10.
    if (rx.isDouble() && tx.isDouble()) {
        // Bytes per second to decimal megabits per second.
        rxMbps_ = rx.toDouble() * 8 / 1000000;
        txMbps_ = tx.toDouble() * 8 / 1000000;
        append(rxHistory_, rxMbps_);
        append(txHistory_, txMbps_);
    }
    if (auto gw = PingStat::fromJson(map.value(QStringLiteral("gw")))) gateway_ = gw;
    if (auto net = PingStat::fromJson(map.value(QStringLiteral("net")))) internet_ = net;
    emit changed();
}

}  // namespace quillarene
