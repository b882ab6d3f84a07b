#include "music/local_music_controller.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace quillarene {

namespace {

constexpr qint64 tickMs = 1000;
constexpr qint64 reconnectHoldMs = 2000;
constexpr int skipLimit = 3;

void call(const LocalMusicController::Done& d) {
    if (d) d();
}

}  // namespace

LocalMusicController::LocalMusicController(MusicPlayer& player, VolumeCallback onVolume,
                                           double initialVolume, Clock& clock, QObject* parent)
    : QObject(parent),
      player_(player),
      onVolume_(std::move(onVolume)),
      clock_(clock),
      volume_(std::isfinite(initialVolume) ? std::clamp(initialVolume, 0.0, 1.0) : 0.7),
      random_(std::random_device{}()) {
    connect(&player_, &MusicPlayer::completed, this, &LocalMusicController::onComplete);
    connect(&player_, &MusicPlayer::failed, this, &LocalMusicController::onError);
}

LocalMusicController::~LocalMusicController() = default;

MusicTrackRef LocalMusicController::current() const {
    if (index_ < 0 || index_ >= queue_.size()) return nullptr;
    return queue_.at(index_);
}

MusicTrackList LocalMusicController::upcoming() const {
    if (!current()) return queue_;
    return queue_.mid(index_ + 1);
}

qint64 LocalMusicController::position() const {
    const MusicTrackRef t = current();
    if (!t) return 0;
    qint64 p = storedPosition_;
    if (status_ == LocalMusicStatus::playing) p += clock_.monotonicMs() - stampMs_;
    p = std::max<qint64>(p, 0);
    if (t->seconds() > 0) p = std::min(p, t->seconds() * 1000);
    return p;
}

void LocalMusicController::stamp(qint64 ms) {
    storedPosition_ = ms;
    stampMs_ = clock_.monotonicMs();
}

// ---- the chain ----

void LocalMusicController::run(Step step, Done done) {
    chain_.emplace_back(std::move(step), std::move(done));
    if (!stepRunning_) runNext();
}

void LocalMusicController::runNext() {
    while (!stepRunning_ && !chain_.empty()) {
        auto [step, done] = std::move(chain_.front());
        chain_.pop_front();
        stepRunning_ = true;
        auto finished = std::make_shared<bool>(false);
        auto sync = std::make_shared<bool>(true);
        QPointer<LocalMusicController> self(this);
        auto finish = [self, finished, sync, done = std::move(done)] {
            if (*finished || !self) return;
            *finished = true;
            self->stepRunning_ = false;
            call(done);
            // A step that ended inside its own call leaves the loop below to go on.
            if (!*sync) self->runNext();
        };
        step(finish);
        *sync = false;
        if (!*finished) return;  // continues when the step finishes
    }
}

void LocalMusicController::applyVolume(Done done) {
    player_.setVolume(muted_ ? 0.0 : volume_, std::move(done));
}

void LocalMusicController::restartTick() {
    tick_ = clock_.createTimer();
    connect(tick_.get(), &Timer::timeout, this, &LocalMusicController::tick);
    tick_->start(tickMs);
}

// ---- playing ----

void LocalMusicController::play(int i, Done done) {
    index_ = i;
    const MusicTrackRef t = queue_.at(i);
    status_ = LocalMusicStatus::loading;
    error_.reset();
    stamp(0);
    watchdog_.reset();
    // Whatever the earlier load still reports belongs to a track that is no longer chosen.
    currentLoad_ = 0;
    emit changed();
    QPointer<LocalMusicController> self(this);
    run(
        [self, t](Done finish) {
            if (!self || !self->stillCurrent(t)) return finish();
            self->player_.stop([self, t, finish] {
                if (!self) return finish();
                self->applyVolume([self, t, finish] {
                    if (!self || !self->stillCurrent(t)) return finish();
                    self->currentLoad_ = self->player_.setUrl(t->url(), [self, t, finish] {
                        if (!self || !self->stillCurrent(t)) return finish();
                        self->player_.play([self, t, finish] {
                            if (self && self->stillCurrent(t)) {
                                self->status_ = LocalMusicStatus::playing;
                                self->stamp(0);
                                self->restartTick();
                                emit self->changed();
                            }
                            finish();
                        });
                    });
                });
            });
        },
        std::move(done));
}

void LocalMusicController::playAt(int i, Done done) {
    if (i < 0 || i >= queue_.size()) return call(done);
    play(i, std::move(done));
}

void LocalMusicController::enqueue(MusicTrackRef track, Done done) {
    if (!track) return call(done);
    if (current() && status_ != LocalMusicStatus::idle) {
        if (shuffle_) {
            const int room = int(queue_.size()) - index_ - 1;
            const int at = index_ + 1 + std::uniform_int_distribution<int>(0, room)(random_);
            queue_.insert(at, std::move(track));
        } else {
            queue_.append(std::move(track));
        }
        emit changed();
        return call(done);
    }
    queue_.append(std::move(track));
    play(int(queue_.size()) - 1, std::move(done));
}

void LocalMusicController::playList(const MusicTrackList& tracks, int start, Done done) {
    if (tracks.isEmpty()) return call(done);
    queue_ = tracks;
    play(std::clamp(start, 0, int(queue_.size()) - 1), std::move(done));
}

void LocalMusicController::removeAt(int i) {
    if (i < 0 || i >= queue_.size() || i == index_) return;
    queue_.removeAt(i);
    if (i < index_) --index_;
    emit changed();
}

void LocalMusicController::shuffleUpcoming() {
    const int first = current() ? index_ + 1 : 0;
    if (queue_.size() - first < 2) return;
    std::shuffle(queue_.begin() + first, queue_.end(), random_);
    emit changed();
}

void LocalMusicController::setShuffle(bool on) {
    shuffle_ = on;
    const int first = current() ? index_ + 1 : 0;
    if (on && queue_.size() - first >= 2) {
        shuffleUpcoming();  // notifies
        return;
    }
    emit changed();
}

void LocalMusicController::togglePlayPause() {
    if (status_ == LocalMusicStatus::paused)
        resume();
    else
        pause();
}

void LocalMusicController::pause(Done done) {
    if (status_ != LocalMusicStatus::playing) return call(done);
    stamp(position());
    status_ = LocalMusicStatus::paused;
    emit changed();
    QPointer<LocalMusicController> self(this);
    run([self](Done finish) { self ? self->player_.pause(finish) : finish(); }, std::move(done));
}

void LocalMusicController::resume(Done done) {
    if (status_ != LocalMusicStatus::paused) return call(done);
    // After a load that failed there is nothing to resume: load the entry again.
    if (current() && !player_.ready() && !stepRunning_ && chain_.empty()) {
        play(index_, std::move(done));
        return;
    }
    stamp(storedPosition_);
    watchdog_.reset();
    status_ = LocalMusicStatus::playing;
    emit changed();
    QPointer<LocalMusicController> self(this);
    run([self](Done finish) { self ? self->player_.play(finish) : finish(); }, std::move(done));
}

void LocalMusicController::next(Done done) {
    if (current() && index_ < queue_.size() - 1) {
        play(index_ + 1, std::move(done));
        return;
    }
    stop(std::move(done));
}

void LocalMusicController::previous(Done done) {
    const MusicTrackRef t = current();
    if (!t) return call(done);
    if (position() <= 3000 && index_ > 0) {
        play(index_ - 1, std::move(done));
        return;
    }
    if (t->live())
        play(index_, std::move(done));
    else
        seek(0, std::move(done));
}

void LocalMusicController::stop(Done done) {
    tick_.reset();
    queue_.clear();
    index_ = -1;
    status_ = LocalMusicStatus::idle;
    error_.reset();
    stamp(0);
    currentLoad_ = 0;
    emit changed();
    QPointer<LocalMusicController> self(this);
    run([self](Done finish) { self ? self->player_.stop(finish) : finish(); }, std::move(done));
}

void LocalMusicController::seek(qint64 ms, Done done) {
    const MusicTrackRef t = current();
    if (!t || t->live()) return call(done);
    qint64 target = std::max<qint64>(ms, 0);
    if (t->seconds() > 0) target = std::min(target, t->seconds() * 1000);
    stamp(target);
    emit changed();
    QPointer<LocalMusicController> self(this);
    run([self, target](Done finish) { self ? self->player_.seek(target, finish) : finish(); },
        std::move(done));
}

void LocalMusicController::setVolume(double v, Done done) {
    if (!std::isfinite(v)) return call(done);
    volume_ = std::clamp(v, 0.0, 1.0);
    muted_ = false;
    if (onVolume_) onVolume_(volume_);
    emit changed();
    QPointer<LocalMusicController> self(this);
    run([self](Done finish) { self ? self->applyVolume(finish) : finish(); }, std::move(done));
}

void LocalMusicController::setMuted(bool m, Done done) {
    muted_ = m;
    emit changed();
    QPointer<LocalMusicController> self(this);
    run([self](Done finish) { self ? self->applyVolume(finish) : finish(); }, std::move(done));
}

void LocalMusicController::stepVolume(double delta, Done done) {
    setVolume(volume_ + delta, std::move(done));
}

// ---- the tick, the watchdog and the player's events ----

void LocalMusicController::tick() {
    const MusicTrackRef t = current();
    if (status_ != LocalMusicStatus::playing || !t) return;
    const std::optional<qint64> d = player_.position();
    if (!t->live()) {
        if (d) stamp(*d);
        return;
    }
    if (watchdog_.check(d, clock_.monotonicMs())) reconnect();
}

void LocalMusicController::reconnect() {
    const MusicTrackRef t = current();
    // One reload at a time: a hanging one must not pile up others behind it.
    if (!t || !t->live() || status_ != LocalMusicStatus::playing || reconnectPending_) return;
    reconnecting_ = true;
    reconnectPending_ = true;
    if (reconnectHold_) reconnectHold_->stop();
    QPointer<LocalMusicController> self(this);
    // Each part runs only while the station is still current and playing: a reload must not
    // bring back a station after stop, pause or the end of the session.
    auto wanted = [self, t] {
        return self && self->stillCurrent(t) && self->status_ == LocalMusicStatus::playing;
    };
    run(
        [self, t, wanted](Done finish) {
            if (!wanted()) return finish();
            self->player_.stop([self, t, wanted, finish] {
                if (!wanted()) return finish();
                self->currentLoad_ = self->player_.setUrl(t->url(), [self, wanted, finish] {
                    if (!wanted()) return finish();
                    self->player_.play(finish);
                });
            });
        },
        [self] {
            if (!self) return;
            self->reconnectPending_ = false;
            self->reconnectHold_ = self->clock_.createTimer();
            self->reconnectHold_->setSingleShot(true);
            connect(self->reconnectHold_.get(), &Timer::timeout, self,
                    [self] { self->reconnecting_ = false; });
            self->reconnectHold_->start(reconnectHoldMs);
        });
}

void LocalMusicController::onComplete(quint64 load) {
    const MusicTrackRef t = current();
    if (!t || load != currentLoad_) return;
    if (t->live()) {
        watchdog_.reset();
        reconnect();
        return;
    }
    consecutiveErrors_ = 0;
    if (index_ == queue_.size() - 1) {
        status_ = LocalMusicStatus::paused;
        stamp(0);
        emit changed();
        QPointer<LocalMusicController> self(this);
        // Loaded again so that resume plays it from its start.
        run(
            [self, t](Done finish) {
                if (!self || !self->stillCurrent(t)) return finish();
                self->player_.stop([self, t, finish] {
                    if (!self || !self->stillCurrent(t)) return finish();
                    self->currentLoad_ = self->player_.setUrl(t->url(), finish);
                });
            },
            {});
        return;
    }
    play(index_ + 1, {});
}

void LocalMusicController::onError(quint64 load, const QString& text) {
    const MusicTrackRef t = current();
    // A failure of a load that is not the current track's is stale.
    if (!t || load == 0 || load != currentLoad_) return;
    if (reconnecting_ && t->live()) {
        error_ = text;
        emit changed();
        return;
    }
    error_ = text;
    ++consecutiveErrors_;
    if (index_ == queue_.size() - 1 || consecutiveErrors_ > skipLimit) {
        status_ = LocalMusicStatus::paused;
        emit changed();
        return;
    }
    QPointer<LocalMusicController> self(this);
    play(index_ + 1, [self, text] {
        if (self) self->error_ = text;
    });
}

// ---- for the views ----

QVariant LocalMusicController::currentValue() const {
    const MusicTrackRef t = current();
    return t ? QVariant::fromValue(*t) : QVariant();
}

QVariantList LocalMusicController::queueValues() const {
    QVariantList out;
    for (const MusicTrackRef& t : queue_) out.append(QVariant::fromValue(*t));
    return out;
}

QVariantList LocalMusicController::upcomingValues() const {
    QVariantList out;
    for (const MusicTrackRef& t : upcoming()) out.append(QVariant::fromValue(*t));
    return out;
}

}  // namespace quillarene
