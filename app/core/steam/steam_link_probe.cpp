#include "core/steam/steam_link_probe.h"

#include <QJsonArray>
#include <QPointer>
#include <QTcpSocket>

#include "base/clock.h"
#include "core/network/telemetry_extra.h"

namespace quillarene {

SteamDownloads steamDownloadsOf(const QJsonObject& map) {
    SteamDownloads d;
    const QJsonValue steam = map.value(QLatin1String("steam"));
    if (!steam.isObject()) return d;
    const QJsonValue list = steam.toObject().value(QLatin1String("list"));
    if (!list.isArray()) return d;
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject()) continue;
        const QJsonObject o = element.toObject();
        if (o.value(QLatin1String("s")) != QJsonValue(QStringLiteral("u"))) continue;
        ++d.updating;
        if (d.updating == 1) {
            const QJsonValue p = o.value(QLatin1String("p"));
            if (p.isDouble()) d.percent = int(p.toDouble());
        }
    }
    return d;
}

void InertSteamLinkProbe::online(QObject* context, std::function<void(std::optional<bool>)> done) {
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        context,
        [guard, done] {
            if (guard) done(std::nullopt);
        },
        Qt::QueuedConnection);
}

void InertSteamLinkProbe::downloads(QObject* context, std::function<void(SteamDownloads)> done) {
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        context,
        [guard, done] {
            if (guard) done(SteamDownloads{});
        },
        Qt::QueuedConnection);
}

QList<SteamWebHost> steamWebHosts() {
    return {SteamWebHost{QStringLiteral("store.steampowered.com"), 443},
            SteamWebHost{QStringLiteral("steamcommunity.com"), 443}};
}

RealSteamLinkProbe::RealSteamLinkProbe(std::unique_ptr<TelemetryExtra> watcher, Clock& clock,
                                       QList<SteamWebHost> hosts, QObject* parent)
    : QObject(parent), watcher_(std::move(watcher)), clock_(clock), hosts_(std::move(hosts)) {}

RealSteamLinkProbe::~RealSteamLinkProbe() = default;

void RealSteamLinkProbe::online(QObject* context, std::function<void(std::optional<bool>)> done) {
    QPointer<QObject> guard(context);
    auto answer = [guard, done](std::optional<bool> value) {
        if (guard) done(value);
    };
    const qint64 now = clock_.monotonicMs();
    if (lastCheckMs_ && now - *lastCheckMs_ < kCacheMs) {
        const auto value = lastOnline_;
        clock_.callLater(0, this, [answer, value] { answer(value); });
        return;
    }
    lastCheckMs_ = now;
    QPointer<RealSteamLinkProbe> self(this);
    tryHost(0, [self, answer](bool reached) {
        if (self) self->lastOnline_ = reached;
        answer(reached);
    });
}

void RealSteamLinkProbe::tryHost(int index, std::function<void(bool)> done) {
    if (index >= hosts_.size()) return done(false);
    auto* socket = new QTcpSocket(this);
    auto finished = std::make_shared<bool>(false);
    QPointer<RealSteamLinkProbe> self(this);
    auto end = [self, socket, finished, index, done](bool reached) {
        if (*finished) return;
        *finished = true;
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        if (reached) return done(true);
        if (self) self->tryHost(index + 1, done);
    };
    connect(socket, &QTcpSocket::connected, this, [end] { end(true); });
    connect(socket, &QTcpSocket::errorOccurred, this, [end] { end(false); });
    clock_.callLater(kConnectMs, socket, [end] { end(false); });
    socket->connectToHost(hosts_.at(index).host, hosts_.at(index).port);
}

void RealSteamLinkProbe::downloads(QObject* context, std::function<void(SteamDownloads)> done) {
    QPointer<QObject> guard(context);
    if (!watcher_) {
        clock_.callLater(0, this, [guard, done] {
            if (guard) done(SteamDownloads{});
        });
        return;
    }
    watcher_->collect(this, [guard, done](std::optional<QJsonObject> map) {
        if (guard) done(map ? steamDownloadsOf(*map) : SteamDownloads{});
    });
}

}  // namespace quillarene
