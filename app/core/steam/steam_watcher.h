#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/network/telemetry_extra.h"
#include "game_share/pc_files.h"

namespace quillarene {

class Clock;
class ProcessRunner;
class SteamLibrary;

// A game's download state, in sort order.
enum class SteamUpdateState { updating, paused, queued };

struct SteamAppProgress {
    qint64 appId = 0;
    QString name;  // at most 60 characters
    SteamUpdateState state = SteamUpdateState::updating;
    int percent = 0;
    qint64 bytes = 0;  // what is still to download and stage
    bool operator==(const SteamAppProgress&) const = default;

    // {id, n, s, p, b}
    QJsonObject toJson() const;
};

// A manifest's download state; nothing for tools, runtimes and games with nothing pending.
std::optional<SteamAppProgress> steamAppProgressOf(const QString& acfText);

// The Steam games downloading or waiting for an update, from the app manifests of every
// library; a manifest is read again only when its modification time moved, and the library
// folders are looked up at most every 300 s of monotonic time.
class SteamWatcher final : public QObject, public TelemetryExtra {
    Q_OBJECT
public:
    static constexpr int kLimit = 6;
    static constexpr qint64 kRootsMs = 300'000;

    using RootsSource = std::function<void(QObject* context, std::function<void(QStringList)>)>;

    SteamWatcher(RootsSource roots, PcFiles files, Clock& clock, QObject* parent = nullptr);
    ~SteamWatcher() override;

    void collect(QObject* context, std::function<void(std::optional<QJsonObject>)> done) override;
    // The synchronous part of collect over known library folders (benchmarks, tests).
    QJsonObject collectFrom(const QStringList& roots);

    // Manifests read since the watcher was built.
    int reads() const { return reads_; }

private:
    struct Cached {
        qint64 mtimeMs = 0;
        std::optional<SteamAppProgress> progress;
    };
    RootsSource rootsSource_;
    PcFiles files_;
    Clock& clock_;
    std::optional<QStringList> roots_;
    std::optional<qint64> lastScanMs_;
    QHash<QString, Cached> cache_;
    int reads_ = 0;
};

// A watcher over the running system's Steam libraries, with its own process runner.
std::unique_ptr<SteamWatcher> makeSteamWatcher(Clock& clock);

}  // namespace quillarene
