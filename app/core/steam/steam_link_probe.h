#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/network/telemetry_extra.h"

namespace quillarene {

class Clock;
class TelemetryExtra;

// The downloads the Steam chip shows: the first updating game's percent and how many update.
struct SteamDownloads {
    std::optional<int> percent;
    int updating = 0;
    bool operator==(const SteamDownloads&) const = default;
};

// The download watcher's map read for the chip; (no percent, 0) for any other shape.
SteamDownloads steamDownloadsOf(const QJsonObject& map);

// What only the network and Steam's download records can tell the chip.
class SteamLinkProbe {
public:
    virtual ~SteamLinkProbe() = default;
    // Whether Steam's web hosts answer; nothing while the first check still runs.
    virtual void online(QObject* context, std::function<void(std::optional<bool>)> done) = 0;
    virtual void downloads(QObject* context, std::function<void(SteamDownloads)> done) = 0;
};

// Answers for a PC without Steam's network (developer mode, tests that never ask).
class InertSteamLinkProbe final : public SteamLinkProbe {
public:
    void online(QObject* context, std::function<void(std::optional<bool>)> done) override;
    void downloads(QObject* context, std::function<void(SteamDownloads)> done) override;
};

struct SteamWebHost {
    QString host;
    quint16 port = 443;
};

// Steam's store and community web hosts, in that order.
QList<SteamWebHost> steamWebHosts();

// A TCP connection to the hosts, tried in order, each for at most 5 s, the answer kept for
// 30 s of monotonic time; the downloads from a watcher of its own.
class RealSteamLinkProbe final : public QObject, public SteamLinkProbe {
    Q_OBJECT
public:
    static constexpr qint64 kCacheMs = 30'000;
    static constexpr int kConnectMs = 5'000;

    RealSteamLinkProbe(std::unique_ptr<TelemetryExtra> watcher, Clock& clock,
                       QList<SteamWebHost> hosts = steamWebHosts(), QObject* parent = nullptr);
    ~RealSteamLinkProbe() override;

    void online(QObject* context, std::function<void(std::optional<bool>)> done) override;
    void downloads(QObject* context, std::function<void(SteamDownloads)> done) override;

private:
    void tryHost(int index, std::function<void(bool)> done);

    std::unique_ptr<TelemetryExtra> watcher_;
    Clock& clock_;
    QList<SteamWebHost> hosts_;
    std::optional<qint64> lastCheckMs_;
    std::optional<bool> lastOnline_;
};

}  // namespace quillarene
