/*
 * Plays web audio through libmpv without blocking the event loop. setUrl makes a Load with one or
 * two candidate addresses, and tryCandidate works through them until one loads or none is left;
 * finishLoad then settles the Load. Commands are asynchronous: each stores a handler under a reply
 * number, and drainEvents, woken by mpv, runs that handler when the reply comes. load_ is the
 * latest request, while mpvEntry_ and entryLoad_ tie mpv's playlist entry to the load that last
 * succeeded, so that later end events reach the right one.
 */
#include "music/stream_player.h"

#include <mpv/client.h>

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "music/music_http.h"
#include "music/music_texts.h"

namespace quillarene {

// State of one setUrl call. finished is set once, by success, failure, replacement or stop, and
// late timers and replies check it before they act.
struct StreamMusicPlayer::Load {
    quint64 id = 0;
    QStringList candidates;
    int next = 0;
    Done done;
    bool finished = false;
    // Stays -1 until mpv's reply names the entry; -2 marks a candidate given up by the timeout.
    qint64 mpvEntry = -1;  // mpv's playlist entry of the candidate being tried
    std::unique_ptr<Timer> timer;
};

namespace {

bool isHttpAddress(const QString& a) {
    return a.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           a.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Finds the entry id in loadfile's reply. With -1 no file event can match the candidate, so its
// timeout is what moves the load on.
qint64 entryIdOf(const mpv_node* result) {
    if (!result || result->format != MPV_FORMAT_NODE_MAP) return -1;
    const mpv_node_list* map = result->u.list;
    for (int i = 0; i < map->num; ++i) {
        if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 &&
            map->values[i].format == MPV_FORMAT_INT64)
            return map->values[i].u.int64;
    }
    return -1;
}

}  // namespace

StreamMusicPlayer::StreamMusicPlayer(Clock& clock, Options options, QObject* parent)
    : MusicPlayer(parent), clock_(clock), options_(std::move(options)) {}

StreamMusicPlayer::~StreamMusicPlayer() {
    if (mpv_) {
        // Detached first, so that mpv's threads post no more work to an object being destroyed.
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
    }
}

void StreamMusicPlayer::wakeup(void* self) {
    // Called on one of mpv's threads: only hand the work to the event loop.
    QMetaObject::invokeMethod(
        static_cast<StreamMusicPlayer*>(self),
        [p = static_cast<StreamMusicPlayer*>(self)] { p->drainEvents(); }, Qt::QueuedConnection);
}

// Creates mpv on first need, from setUrl or setVolume. If creation or initialization fails, mpv_
// stays null and the next such call tries again.
void StreamMusicPlayer::ensurePlayer() {
    if (mpv_) return;
    mpv_ = mpv_create();
    if (!mpv_) return;
    auto opt = [this](const char* name, const QByteArray& value) {
        mpv_set_option_string(mpv_, name, value.constData());
    };
    opt("config", "no");
    opt("load-scripts", "no");
    opt("ytdl", "no");
    opt("input-media-keys", "no");
    opt("input-default-bindings", "no");
    opt("input-vo-keyboard", "no");
    opt("load-unsafe-playlists", "no");
    opt("terminal", "no");
    opt("osc", "no");
    opt("vid", "no");
    opt("video", "no");
    opt("audio-display", "no");
    opt("idle", "yes");
    opt("keep-open", "no");
    opt("prefetch-playlist", "no");
    // A paused live stream keeps filling the demuxer cache; bound it for weak PCs.
    opt("demuxer-max-bytes", QByteArray::number(options_.cacheBytes));
    // Data already played gets at most 1 MiB: a 4 MiB limit gives 1 MiB here, a 512 KiB limit
    // gives 512 KiB.
    opt("demuxer-max-back-bytes",
        QByteArray::number(std::min<qint64>(options_.cacheBytes, 1 << 20)));
    opt("audio-client-name", "Quillarene");
    if (!options_.audioOutput.isEmpty()) opt("ao", options_.audioOutput.toUtf8());
    if (mpv_initialize(mpv_) < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    // The numbers 1 and 2 come back in property-change events, where drainEvents uses them to tell
    // the two properties apart. They are not looked up in handlers_.
    mpv_observe_property(mpv_, 1, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, 2, "idle-active", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(mpv_, &StreamMusicPlayer::wakeup, this);
}

// Runs done whether or not the command succeeds: at once if there is no player or mpv rejects the
// call, otherwise when the reply arrives.
void StreamMusicPlayer::command(const QStringList& args, Done done) {
    if (!mpv_) {
        if (done) done();
        return;
    }
    // Owns the UTF-8 text that argv points into, so it must live until the mpv call returns.
    QList<QByteArray> bytes;
    for (const QString& a : args) bytes.append(a.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& b : bytes) argv.push_back(b.constData());
    argv.push_back(nullptr);
    const quint64 reply = nextReply_++;
    if (mpv_command_async(mpv_, reply, argv.data()) < 0) {
        if (done) done();
        return;
    }
    handlers_.insert(reply, [done](int, const void*) {
        if (done) done();
    });
}

void StreamMusicPlayer::setFlag(const char* name, bool value, Done done) {
    if (!mpv_) {
        if (done) done();
        return;
    }
    int flag = value ? 1 : 0;
    const quint64 reply = nextReply_++;
    if (mpv_set_property_async(mpv_, reply, name, MPV_FORMAT_FLAG, &flag) < 0) {
        if (done) done();
        return;
    }
    handlers_.insert(reply, [done](int, const void*) {
        if (done) done();
    });
}

void StreamMusicPlayer::publish(quint64 load, const QString& text) {
    // Listeners hear it after the code that caused it has finished.
    QMetaObject::invokeMethod(
        this, [this, load, text] { emit failed(load, text); }, Qt::QueuedConnection);
}

// The returned id is the one that failed and completed carry. For an address that is not http or
// https, done runs before this returns, but failed is queued, so the caller knows the id by then.
quint64 StreamMusicPlayer::setUrl(const QString& address, Done done) {
    ready_ = false;
    const quint64 id = ++nextLoad_;
    if (load_ && !load_->finished) {
        // Replaced before it ended: it reports nothing more.
        load_->finished = true;
        if (load_->timer) load_->timer->stop();
        // The replaced load's done still runs, so nobody waits forever, but from the event loop,
        // after setUrl has returned.
        if (load_->done) QTimer::singleShot(0, this, load_->done);
    }
    auto load = std::make_shared<Load>();
    load->id = id;
    load->done = std::move(done);
    load_ = load;
    if (!isHttpAddress(address)) {
        // Local paths, file://, data:, av:// and the rest are never handed to mpv.
        finishLoad(load, false);
        return id;
    }
    // The relayed address is tried first and the direct one second. If musicProxyUrl leaves the
    // address unchanged, there is a single candidate.
    const QString relayed = musicProxyUrl(address);
    if (relayed != address) load->candidates.append(relayed);
    load->candidates.append(address);
    ensurePlayer();
    tryCandidate(load);
    return id;
}

// Starts the next candidate and gives it its own timeout, so two hanging candidates take about
// twice loadTimeoutMs before the load fails. Running out of candidates, or having no player, is
// the failure.
void StreamMusicPlayer::tryCandidate(const std::shared_ptr<Load>& load) {
    if (load->finished) return;
    if (!mpv_ || load->next >= load->candidates.size()) {
        finishLoad(load, false);
        return;
    }
    const QString candidate = load->candidates.at(load->next++);
    load->mpvEntry = -1;
    load->timer = clock_.createTimer();
    load->timer->setSingleShot(true);
    // The load owns the timer, so a shared pointer in the timer's callback would keep both alive
    // in a cycle.
    std::weak_ptr<Load> weak = load;
    connect(load->timer.get(), &Timer::timeout, this, [this, weak] {
        auto l = weak.lock();
        if (!l || l->finished) return;
        // Stop the hanging load before the next candidate so it cannot start late.
        l->mpvEntry = -2;
        command({QStringLiteral("stop")}, [this, weak] {
            if (auto l2 = weak.lock()) tryCandidate(l2);
        });
    });
    load->timer->start(options_.loadTimeoutMs);
    // Every load waits paused until play.
    setFlag("pause", true, {});
    QList<QByteArray> bytes{"loadfile", candidate.toUtf8(), "replace"};
    const char* argv[] = {bytes[0].constData(), bytes[1].constData(), bytes[2].constData(),
                          nullptr};
    const quint64 reply = nextReply_++;
    ++mpvLoads_;
    if (mpv_command_async(mpv_, reply, argv) < 0) {
        load->timer->stop();
        // Deferred to the event loop, so a rejected call does not recurse into the next candidate.
        QTimer::singleShot(0, this, [this, weak] {
            if (auto l = weak.lock()) tryCandidate(l);
        });
        return;
    }
    handlers_.insert(reply, [this, weak](int error, const void* result) {
        auto l = weak.lock();
        // After a timeout, the late reply must neither overwrite the -2 mark nor start another
        // candidate beside the pending stop.
        if (!l || l->finished || l->mpvEntry == -2) return;
        if (error < 0) {
            l->timer->stop();
            tryCandidate(l);
            return;
        }
        l->mpvEntry = entryIdOf(static_cast<const mpv_node*>(result));
    });
}

// Settles a load once; further calls return at the first line. finished is set before done runs,
// so done may call setUrl without this load being ended a second time.
void StreamMusicPlayer::finishLoad(const std::shared_ptr<Load>& load, bool ok) {
    if (load->finished) return;
    load->finished = true;
    if (load->timer) load->timer->stop();
    if (ok) {
        ready_ = true;
        // From here on, end events for this entry belong to this load.
        mpvEntry_ = load->mpvEntry;
        entryLoad_ = load->id;
    } else {
        ready_ = false;
        publish(load->id, texts::musicCannotLoad);
        // Nothing that failed may go on loading behind the controller's back.
        if (mpv_) command({QStringLiteral("stop")}, {});
    }
    if (load->done) load->done();
}

// Empties mpv's queue, because one wakeup can stand for several events.
void StreamMusicPlayer::drainEvents() {
    if (!mpv_) return;
    for (;;) {
        mpv_event* ev = mpv_wait_event(mpv_, 0);
        if (ev->event_id == MPV_EVENT_NONE) break;
        switch (ev->event_id) {
            case MPV_EVENT_COMMAND_REPLY:
            case MPV_EVENT_SET_PROPERTY_REPLY: {
                auto& handlers = handlers_;
                auto it = handlers.find(ev->reply_userdata);
                if (it == handlers.end()) break;
                auto h = std::move(it.value());
                // Removed before the call, since the handler may send new commands that insert
                // into the same hash and invalidate the iterator.
                handlers.erase(it);
                const mpv_node* result = nullptr;
                if (ev->event_id == MPV_EVENT_COMMAND_REPLY && ev->data)
                    result = &static_cast<mpv_event_command*>(ev->data)->result;
                h(ev->error, result);
                break;
            }
            case MPV_EVENT_START_FILE: {
                const auto* sf = static_cast<mpv_event_start_file*>(ev->data);
                // The file-loaded event names no entry, so the one that started last is remembered
                // and compared there.
                startedEntry_ = sf ? sf->playlist_entry_id : -1;
                break;
            }
            case MPV_EVENT_FILE_LOADED: {
                if (load_ && !load_->finished && load_->mpvEntry >= 0 &&
                    load_->mpvEntry == startedEntry_)
                    finishLoad(load_, true);
                break;
            }
            case MPV_EVENT_END_FILE: {
                const auto* ef = static_cast<mpv_event_end_file*>(ev->data);
                if (!ef) break;
                if (load_ && !load_->finished && load_->mpvEntry >= 0 &&
                    ef->playlist_entry_id == load_->mpvEntry) {
                    // The candidate ended before it loaded: try the next one.
                    load_->timer->stop();
                    tryCandidate(load_);
                    break;
                }
                // Ends of replaced or stopped entries are dropped here or match neither reason
                // below, so they are not taken for completions.
                if (mpvEntry_ < 0 || ef->playlist_entry_id != mpvEntry_) break;
                const quint64 load = entryLoad_;
                if (ef->reason == MPV_END_FILE_REASON_EOF) {
                    // Only a real end of the loaded stream is a completion.
                    mpvEntry_ = -1;
                    timePos_.reset();
                    emit completed(load);
                } else if (ef->reason == MPV_END_FILE_REASON_ERROR) {
                    // Loaded, then it could not go on (an audio output that cannot open, a
                    // broken stream): nothing plays any more, so it is a failure, not silence.
                    ready_ = false;
                    mpvEntry_ = -1;
                    timePos_.reset();
                    publish(load, texts::musicCannotPlay);
                }
                break;
            }
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto* p = static_cast<mpv_event_property*>(ev->data);
                if (ev->reply_userdata == 1) {
                    // mpv sends another format when it has no position, such as with no file
                    // loaded; the old value must not linger.
                    if (p->format == MPV_FORMAT_DOUBLE)
                        timePos_ = *static_cast<double*>(p->data);
                    else
                        timePos_.reset();
                } else if (ev->reply_userdata == 2 && p->format == MPV_FORMAT_FLAG) {
                    idle_ = *static_cast<int*>(p->data) != 0;
                }
                break;
            }
            default:
                break;
        }
    }
}

// Without a loaded stream this does nothing but run done; the request is not remembered for a load
// still in progress.
void StreamMusicPlayer::play(Done done) {
    if (!ready_ || !mpv_) {
        if (done) done();
        return;
    }
    int flag = 0;
    const quint64 reply = nextReply_++;
    // Captured now, so that a late error is reported for the load that was asked to play, even if
    // another has succeeded since.
    const quint64 load = entryLoad_;
    if (mpv_set_property_async(mpv_, reply, "pause", MPV_FORMAT_FLAG, &flag) < 0) {
        publish(load, texts::musicCannotPlay);
        if (done) done();
        return;
    }
    handlers_.insert(reply, [this, load, done](int error, const void*) {
        if (error < 0) publish(load, texts::musicCannotPlay);
        if (done) done();
    });
}

void StreamMusicPlayer::pause(Done done) {
    if (!mpv_) {
        if (done) done();
        return;
    }
    setFlag("pause", true, std::move(done));
}

// Ends a pending load without a failed signal; its done still runs, from the event loop. Clearing
// mpvEntry_ makes the end event of the stopped stream match nothing.
void StreamMusicPlayer::stop(Done done) {
    ready_ = false;
    if (load_ && !load_->finished) {
        load_->finished = true;
        if (load_->timer) load_->timer->stop();
        if (load_->done) QTimer::singleShot(0, this, load_->done);
    }
    mpvEntry_ = -1;
    timePos_.reset();
    command({QStringLiteral("stop")}, std::move(done));
}

void StreamMusicPlayer::seek(qint64 ms, Done done) {
    if (!ready_ || !mpv_) {
        if (done) done();
        return;
    }
    // The seek is waited for at most the limit; whichever comes first ends it.
    auto once = std::make_shared<Done>(std::move(done));
    // The timer and the reply share one Done. The first to arrive empties it before calling it, so
    // the other finds nothing to run.
    auto finish = [once] {
        if (!*once) return;
        Done d = std::move(*once);
        *once = nullptr;
        d();
    };
    clock_.callLater(options_.seekTimeoutMs, this, finish);
    // mpv takes seconds: 83500 ms is sent as "83.500".
    command({QStringLiteral("seek"), QString::number(double(ms) / 1000.0, 'f', 3),
             QStringLiteral("absolute")},
            finish);
}

void StreamMusicPlayer::setVolume(double value, Done done) {
    ensurePlayer();
    if (!mpv_) {
        if (done) done();
        return;
    }
    // Maps 0 to 1 onto mpv's percent: 0.5 gives 50 and 1.7 is clamped to 100. NaN and both
    // infinities give 0, that is, silence.
    double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) * 100.0 : 0.0;
    const quint64 reply = nextReply_++;
    if (mpv_set_property_async(mpv_, reply, "volume", MPV_FORMAT_DOUBLE, &v) < 0) {
        if (done) done();
        return;
    }
    handlers_.insert(reply, [done](int, const void*) {
        if (done) done();
    });
}

// Rounds mpv's seconds to milliseconds, 12.3456 to 12346. Empty while no load is ready or mpv has
// reported no position.
std::optional<qint64> StreamMusicPlayer::position() const {
    if (!ready_ || !timePos_) return std::nullopt;
    return static_cast<qint64>(std::llround(*timePos_ * 1000.0));
}

}  // namespace quillarene
