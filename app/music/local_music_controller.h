#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "base/clock.h"
#include "music/live_watchdog.h"
#include "music/music_player.h"
#include "music/music_track.h"

namespace quillarene {

enum class LocalMusicStatus { idle, loading, playing, paused };

// The play queue and its playback state. Every player call runs as one step of a single
// chain, so loads, starts, stops and seeks never overlap; live streams are watched and
// reloaded when they stall; a track that fails is skipped, up to a limit.
class LocalMusicController : public QObject {
    Q_OBJECT
    // 0 idle, 1 loading, 2 playing, 3 paused
    Q_PROPERTY(int status READ statusIndex NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool paused READ isPaused NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(QVariant current READ currentValue NOTIFY changed)
    Q_PROPERTY(QVariantList queue READ queueValues NOTIFY changed)
    Q_PROPERTY(QVariantList upcoming READ upcomingValues NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY changed)
public:
    using VolumeCallback = std::function<void(double)>;
    using Done = std::function<void()>;

    LocalMusicController(MusicPlayer& player, VolumeCallback onVolume, double initialVolume,
                         Clock& clock, QObject* parent = nullptr);
    ~LocalMusicController() override;

    LocalMusicStatus status() const { return status_; }
    int statusIndex() const { return static_cast<int>(status_); }
    bool isLoading() const { return status_ == LocalMusicStatus::loading; }
    bool isPlaying() const { return status_ == LocalMusicStatus::playing; }
    bool isPaused() const { return status_ == LocalMusicStatus::paused; }
    int index() const { return index_; }
    MusicTrackRef current() const;
    bool isActive() const { return current() != nullptr; }
    const std::optional<QString>& error() const { return error_; }
    QString errorText() const { return error_.value_or(QString()); }
    bool hasError() const { return error_.has_value(); }
    double volume() const { return volume_; }
    bool muted() const { return muted_; }
    bool shuffle() const { return shuffle_; }
    MusicTrackList queue() const { return queue_; }
    MusicTrackList upcoming() const;
    // Milliseconds into the current track; never below 0 nor past a known length.
    Q_INVOKABLE qint64 position() const;
    // True while a stalled live stream is being reloaded and 2 s after.
    bool reconnecting() const { return reconnecting_; }

    // The operations; each completes (done) when the player step it adds has finished.
    void playAt(int i, Done done = {});
    void enqueue(MusicTrackRef track, Done done = {});
    void playList(const MusicTrackList& tracks, int start, Done done = {});
    Q_INVOKABLE void removeAt(int i);
    Q_INVOKABLE void setShuffle(bool on);
    void shuffleUpcoming();
    Q_INVOKABLE void togglePlayPause();
    void pause(Done done = {});
    void resume(Done done = {});
    void next(Done done = {});
    void previous(Done done = {});
    void stop(Done done = {});
    void seek(qint64 ms, Done done = {});
    void setVolume(double v, Done done = {});
    void setMuted(bool m, Done done = {});
    void stepVolume(double delta, Done done = {});

    // For the views.
    Q_INVOKABLE void playAtIndex(int i) { playAt(i); }
    Q_INVOKABLE void nextTrack() { next(); }
    Q_INVOKABLE void previousTrack() { previous(); }
    Q_INVOKABLE void stopAll() { stop(); }
    Q_INVOKABLE void seekTo(qint64 ms) { seek(ms); }
    Q_INVOKABLE void changeVolume(double v) { setVolume(v); }
    Q_INVOKABLE void changeMuted(bool m) { setMuted(m); }

    // One tick of the one-second timer (public so tests can drive it).
    void tick();

signals:
    void changed();

private:
    using Step = std::function<void(Done)>;
    void play(int i, Done done);
    void run(Step step, Done done);
    void runNext();
    void reconnect();
    void onComplete(quint64 load);
    void onError(quint64 load, const QString& text);
    void stamp(qint64 ms);
    void restartTick();
    void applyVolume(Done done);
    bool stillCurrent(const MusicTrackRef& t) const { return t && current() == t; }
    QVariant currentValue() const;
    QVariantList queueValues() const;
    QVariantList upcomingValues() const;
    quint64 startLoad(const MusicTrackRef& t, Done done);

    MusicPlayer& player_;
    VolumeCallback onVolume_;
    Clock& clock_;
    MusicTrackList queue_;
    int index_ = -1;
    LocalMusicStatus status_ = LocalMusicStatus::idle;
    std::optional<QString> error_;
    double volume_ = 0.7;
    bool muted_ = false;
    bool shuffle_ = false;
    qint64 storedPosition_ = 0;
    qint64 stampMs_ = 0;  // monotonic time of the stamp
    std::unique_ptr<Timer> tick_;
    std::unique_ptr<Timer> reconnectHold_;
    std::deque<std::pair<Step, Done>> chain_;
    bool stepRunning_ = false;
    bool reconnecting_ = false;
    bool reconnectPending_ = false;
    int consecutiveErrors_ = 0;
    // The load that belongs to the current track, and that track: events of any other load
    // are stale.
    quint64 currentLoad_ = 0;
    MusicTrackRef loadTrack_;
    std::mt19937 random_;
    LiveWatchdog watchdog_;
};

}  // namespace quillarene
