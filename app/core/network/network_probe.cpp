/*
 * Gathers network telemetry: transfer rates from the adapter counters and summaries of ping bursts
 * to the gateway and to a given host. collect reads the counters and the gateway on the calling
 * thread, starts a worker thread for each burst and returns. Results come back as queued calls on
 * the application object's thread, where a shared pending count decides when the map goes to done.
 * PingStat reads such a summary back from JSON and checks its numbers.
 */
#include "core/network/network_probe.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <cmath>
#include <limits>

#include "core/cloud/endpoints.h"

namespace quillarene {
namespace {

// A JSON number as a whole int, fractions dropped, kept inside int's range.
int wholeInt(double v) {
    // NaN would pass both range checks below, and casting it to int is undefined.
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    // The range is checked before the cast, because casting a double outside int's range is
    // undefined; 1e12 becomes the largest int.
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Runs work on its own short-lived thread and hands the result (nothing when it threw) back
// on the UI thread, unless guard is gone by then.
QThread* onWorker(std::function<EchoList()> work, QPointer<QObject> guard,
                  std::function<void(std::optional<EchoList>)> deliver) {
    QThread* thread = QThread::create([work = std::move(work), guard, deliver] {
        std::optional<EchoList> result;
        // An exception leaving the thread's function would end the process, so it becomes an empty
        // result instead.
        try {
            result = work();
        } catch (...) {
        }
        // Queued rather than called here, so that deliver runs on one thread for both bursts and
        // their shared state needs no lock.
        QMetaObject::invokeMethod(
            qApp,
            [guard, deliver, result] {
                if (guard) deliver(result);
            },
            Qt::QueuedConnection);
    });
    // The thread object deletes itself once finished, which also clears the QPointer the probe
    // keeps to it.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

}  // namespace

QJsonObject pingSummary(const EchoList& echoes) {
    const EchoSummary s = summarizeEchoes(echoes);
    QJsonObject o;
    o.insert(QStringLiteral("ms"), s.ms ? QJsonValue(static_cast<qint64>(*s.ms)) : QJsonValue());
    o.insert(QStringLiteral("sent"), s.sent);
    o.insert(QStringLiteral("lost"), s.lost);
    return o;
}

std::optional<PingStat> PingStat::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue sent = o.value(QStringLiteral("sent"));
    const QJsonValue lost = o.value(QStringLiteral("lost"));
    if (!sent.isDouble() || !lost.isDouble()) return std::nullopt;
    PingStat p;
    // Checked once whole: a "sent" of 0.5 would leave a lost share over zero echoes.
    p.sent = wholeInt(sent.toDouble());
    if (p.sent <= 0) return std::nullopt;
    // A lost count of 9 out of 4 sent becomes 4, so a loss share worked out from the two stays
    // between 0 and 1.
    p.lost = std::clamp(wholeInt(lost.toDouble()), 0, p.sent);
    const QJsonValue ms = o.value(QStringLiteral("ms"));
    // A missing or non-numeric ms leaves the field empty and does not reject the object, as a
    // burst without answers has none.
    if (ms.isDouble()) p.ms = wholeInt(ms.toDouble());
    return p;
}

QJsonObject PingStat::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("ms"), ms ? QJsonValue(*ms) : QJsonValue());
    o.insert(QStringLiteral("sent"), sent);
    o.insert(QStringLiteral("lost"), lost);
    return o;
}

QVariantMap PingStat::toVariantMap() const {
    QVariantMap m;
    m.insert(QStringLiteral("ms"), ms ? QVariant(*ms) : QVariant());
    m.insert(QStringLiteral("sent"), sent);
    m.insert(QStringLiteral("lost"), lost);
    return m;
}

NetworkProbe::NetworkProbe(QString host, Clock& clock, std::shared_ptr<NetSource> source,
                           QObject* parent)
    : QObject(parent), host_(std::move(host)), clock_(clock), source_(std::move(source)) {}

NetworkProbe::~NetworkProbe() {
    // No burst may outlive its probe: a thread still running at exit would crash the process.
    for (const QPointer<QThread>& worker : workers_)
        if (worker) {
            // Waiting comes first, since destroying a running QThread is fatal; this can block for
            // the rest of a burst. The explicit delete does not depend on an event loop still
            // handling the deferred one.
            worker->wait();
            delete worker.data();
        }
}

// done runs at most once: immediately when reading the gateway throws, otherwise after the last
// burst settles, and not at all if the context or the probe is gone by then.
void NetworkProbe::collect(QObject* context, std::function<void(std::optional<QJsonObject>)> done) {
    auto map = std::make_shared<QJsonObject>();
    try {
        if (auto counters = source_->interfaceCounters()) {
            // The interval on the monotonic clock: a wall-clock correction moves no rate.
            if (const auto rates = meter_.update(std::move(*counters), clock_.monotonicMs())) {
                map->insert(QStringLiteral("rx"), static_cast<qint64>(rates->rx));
                map->insert(QStringLiteral("tx"), static_cast<qint64>(rates->tx));
            }
        }
    } catch (...) {
    }

    std::optional<QString> gateway;
    try {
        gateway = source_->defaultGateway();
    } catch (...) {
        // The rates gathered so far are still delivered, without either ping.
        done(*map);
        return;
    }

    struct Bursts {
        std::optional<EchoList> gw = EchoList{};  // no gateway: an empty, finished list
        std::optional<EchoList> net;
        int pending = 0;
        bool failed = false;
    };
    auto bursts = std::make_shared<Bursts>();
    QPointer<QObject> guard = context ? context : this;
    QPointer<NetworkProbe> self(this);
    auto settle = [bursts, map, done, self] {
        if (--bursts->pending > 0) return;
        if (!self) return;
        // A burst that threw drops both ping keys. One whose echoes were all lost is no failure
        // and is still summarized.
        if (!bursts->failed && bursts->gw && bursts->net) {
            if (!bursts->gw->empty()) map->insert(QStringLiteral("gw"), pingSummary(*bursts->gw));
            map->insert(QStringLiteral("net"), pingSummary(*bursts->net));
        }
        done(*map);
    };
    std::shared_ptr<NetSource> source = source_;
    // Counts both bursts before either starts, so the first to settle cannot complete the set
    // alone.
    bursts->pending = gateway ? 2 : 1;
    // Entries turn null once their threads are deleted; removing them here keeps the list from
    // growing with repeated collects.
    std::erase_if(workers_, [](const QPointer<QThread>& w) { return w.isNull(); });
    if (gateway) {
        const QString target = *gateway;
        workers_.emplace_back(onWorker([source, target] { return source->pingHost(target); }, guard,
                                       [bursts, settle](std::optional<EchoList> r) {
                                           if (!r) bursts->failed = true;
                                           bursts->gw = std::move(r);
                                           settle();
                                       }));
    }
    const QString target = host_;
    workers_.emplace_back(onWorker([source, target] { return source->pingHost(target); }, guard,
                                   [bursts, settle](std::optional<EchoList> r) {
                                       if (!r) bursts->failed = true;
                                       bursts->net = std::move(r);
                                       settle();
                                   }));
}

// Takes just the host part, as scheme, port and path have no meaning for a ping.
QString cloudPingHost() { return QUrl(Endpoints::apiBase()).host(); }

}  // namespace quillarene
