#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "music/music_player.h"

struct mpv_handle;

namespace quillarene {

// The music feature's audio player over its own libmpv handle with video off. The UI thread
// never waits on mpv: commands go out asynchronously and the events come back through the
// wakeup callback as a queued call. Only http and https addresses are opened.
class StreamMusicPlayer : public MusicPlayer {
    Q_OBJECT
public:
    struct Options {
        QString audioOutput;  // empty: mpv's choice; tests use "null"
        qint64 loadTimeoutMs = 20000;
        qint64 seekTimeoutMs = 5000;
        qint64 cacheBytes = 8 * 1024 * 1024;
    };

    explicit StreamMusicPlayer(Clock& clock, Options options, QObject* parent = nullptr);
    explicit StreamMusicPlayer(Clock& clock, QObject* parent = nullptr)
        : StreamMusicPlayer(clock, Options{}, parent) {}
    ~StreamMusicPlayer() override;

    quint64 setUrl(const QString& address, Done done) override;
    void play(Done done) override;
    void pause(Done done) override;
    void stop(Done done) override;
    void seek(qint64 ms, Done done) override;
    void setVolume(double value, Done done) override;
    std::optional<qint64> position() const override;
    bool ready() const override { return ready_; }

    // True while mpv has no file open (idle).
    bool idle() const { return idle_; }
    // Number of loads started on mpv since creation (for tests: refused addresses start none).
    int mpvLoads() const { return mpvLoads_; }

private:
    struct Load;
    void ensurePlayer();
    void drainEvents();
    void tryCandidate(const std::shared_ptr<Load>& load);
    void finishLoad(const std::shared_ptr<Load>& load, bool ok);
    void command(const QStringList& args, Done done);
    void setFlag(const char* name, bool value, Done done);
    void publish(quint64 load, const QString& text);
    static void wakeup(void* self);

    Clock& clock_;
    Options options_;
    mpv_handle* mpv_ = nullptr;
    bool ready_ = false;
    bool idle_ = true;
    int mpvLoads_ = 0;
    quint64 nextLoad_ = 0;
    quint64 nextReply_ = 1;
    std::shared_ptr<Load> load_;     // the load in progress or the last one
    qint64 mpvEntry_ = -1;           // mpv's playlist entry of the stream loaded last
    quint64 entryLoad_ = 0;          // our load that mpv entry belongs to
    std::optional<double> timePos_;  // seconds, as last observed
    qint64 startedEntry_ = -1;
    // Handlers of the asynchronous requests: mpv's error code and the result node.
    QHash<quint64, std::function<void(int error, const void* result)>>
        handlers_;  // the entry of mpv's last START_FILE
};

}  // namespace quillarene
