/*
 * Streams a trailer through one libmpv handle and turns its events into Qt signals. The
 * constructor sets the options, initialises the handle, then observes properties and adds the load
 * hook; if that fails the handle stays null, the controls do nothing and open reports an error.
 * libmpv's wake-up only queues drainEvents, which reads the events on the object's own thread. An
 * address is checked in open and again in the hook, just before mpv loads it.
 */
#include "features/trailer/trailer_player.h"

#include <mpv/client.h>
#include <QDir>
#include <QMetaObject>

namespace quillarene {
namespace {

// libmpv's name for the hook that runs before a file is opened, while its address can still be
// replaced.
constexpr const char* kLoadHook = "on_load";

// These ids come back as reply_userdata with each property event, so handle can tell the
// properties apart without comparing names.
enum Observed : quint64 { kWidth = 1, kHeight, kPause, kTimePos, kDuration, kMute };

// The protocols a stream may reach through the demuxer: no local files and no inline data.
QByteArray demuxerOptions() {
    // The list has commas of its own, so the brackets below keep it together as one value;
    // otherwise each comma would start another option.
    const QByteArray protocols = "udp,rtp,tcp,tls,http,https,crypto";
    return "seg_max_retry=5,strict=experimental,allowed_extensions=ALL,protocol_whitelist=[" +
           protocols + "]";
}

}  // namespace

bool isTrailerWebAddress(const QString& address) {
    return address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

TrailerPlayer::TrailerPlayer(const TrailerPlayerSettings& settings, QObject* parent)
    : QObject(parent) {
    // Returns null when out of memory, and also when the process's LC_NUMERIC locale is not "C".
    mpv_ = mpv_create();
    if (!mpv_) return;
    QDir().mkpath(settings.cacheDir);
    const QByteArray cacheDir = QDir(settings.cacheDir).absolutePath().toUtf8();
    const QByteArray demuxer = demuxerOptions();
    // The core starts idle and paused, with video off; open lifts the pause and bindVideo turns
    // the video on. "idle" keeps the core alive while no file is loaded, and "keep-open" holds the
    // file at its end instead of unloading it.
    const QList<QPair<const char*, QByteArray>> options = {
        // No user files, scripts or outside programs: the player only plays the address.
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"load-unsafe-playlists", "no"},
        {"vid", "no"},
        {"idle", "yes"},
        {"pause", "yes"},
        {"keep-open", "yes"},
        {"audio-display", "no"},
        {"network-timeout", "5"},
        {"scale", "bilinear"},
        {"dscale", "bilinear"},
        {"dither", "no"},
        {"cache", "yes"},
        {"cache-on-disk", "yes"},
        {"cache-dir", cacheDir},
        {"hr-seek", "yes"},
        {"hr-seek-framedrop", "no"},
        {"correct-downscaling", "no"},
        {"linear-downscaling", "no"},
        {"sigmoid-upscaling", "no"},
        {"hdr-compute-peak", "no"},
        {"subs-fallback", "yes"},
        {"subs-with-matching-audio", "yes"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"title", "Quillarene trailer"},
        {"demuxer-max-bytes", "16777216"},
        {"demuxer-max-back-bytes", "16777216"},
        // A real output is attached when the video binds.
        {"vo", "null"},
        {"demuxer-lavf-o", demuxer},
        {"sub-ass", "no"},
        {"sub-visibility", "no"},
        {"secondary-sub-visibility", "no"},
    };
    for (const auto& [name, value] : options) mpv_set_option_string(mpv_, name, value.constData());
    // Set last, so an extra option replaces a fixed one of the same name.
    for (const auto& [name, value] : settings.extraOptions)
        mpv_set_option_string(mpv_, name.constData(), value.constData());
    // A handle that did not start is destroyed and set to null, so valid() is false and the
    // destructor does not destroy it a second time.
    if (mpv_initialize(mpv_) < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    mpv_request_log_messages(mpv_, "error");
    // Observing a property also sends a first event with its current value, so the members are
    // filled without a separate read.
    mpv_observe_property(mpv_, kWidth, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(mpv_, kHeight, "dheight", MPV_FORMAT_INT64);
    mpv_observe_property(mpv_, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kMute, "mute", MPV_FORMAT_FLAG);
    // Every file the player is about to open passes the address check first, so a remote
    // playlist cannot lead it to a local or UNC path.
    mpv_hook_add(mpv_, 0, kLoadHook, 0);
    mpv_set_wakeup_callback(mpv_, &TrailerPlayer::wakeUp, this);
}

TrailerPlayer::~TrailerPlayer() {
    if (!mpv_) return;
    // After this returns no wake-up reaches the object any more.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_terminate_destroy(mpv_);
}

// libmpv may call this from any of its threads and forbids calling its API here, so it only posts
// to the object's thread.
void TrailerPlayer::wakeUp(void* self) {
    QMetaObject::invokeMethod(static_cast<TrailerPlayer*>(self), "drainEvents",
                              Qt::QueuedConnection);
}

void TrailerPlayer::bindVideo() {
    if (!mpv_) return;
    // The output is switched before the track is selected, because selecting the track starts the
    // output; the other way round video would start on the null output.
    mpv_set_property_string(mpv_, "vo", "libmpv");
    mpv_set_property_string(mpv_, "vid", "auto");
}

void TrailerPlayer::open(const QString& address) {
    if (!mpv_) {
        reportError(QStringLiteral("no video engine"));
        return;
    }
    if (!isTrailerWebAddress(address)) {
        refused_.append(address);
        reportError(QStringLiteral("not a web address"));
        return;
    }
    const QByteArray url = address.toUtf8();
    const char* command[] = {"loadfile", url.constData(), nullptr};
    // Returns before the file is open, so a failure to load arrives later as an end-file event.
    mpv_command(mpv_, command);
    // The player is created paused, so without this the file would load and stand still.
    mpv_set_property_string(mpv_, "pause", "no");
}

void TrailerPlayer::reportError(const QString& text) {
    // Queued: a listener may dispose the player, which must not happen inside its own loop.
    QMetaObject::invokeMethod(
        this, [this, text] { emit error(text); }, Qt::QueuedConnection);
}

void TrailerPlayer::togglePause() {
    if (!mpv_) return;
    // The command is asynchronous and does not hold up the UI; paused_ changes only when the
    // observed property reports the new value.
    const char* command[] = {"cycle", "pause", nullptr};
    mpv_command_async(mpv_, 0, command);
}

void TrailerPlayer::toggleMute() {
    if (!mpv_) return;
    const char* command[] = {"cycle", "mute", nullptr};
    mpv_command_async(mpv_, 0, command);
}

void TrailerPlayer::seekTo(double seconds) {
    if (!mpv_) return;
    // Clamped because mpv counts a negative absolute time from the end of the file. For example -3
    // becomes "0.000" and 12.3456 becomes "12.346", with a point in every locale.
    const QByteArray at = QByteArray::number(qMax(0.0, seconds), 'f', 3);
    const char* command[] = {"seek", at.constData(), "absolute", nullptr};
    mpv_command_async(mpv_, 0, command);
}

void TrailerPlayer::seekBy(double seconds) {
    if (!mpv_) return;
    // The sign is kept: -10 becomes "-10.000" and goes back ten seconds.
    const QByteArray by = QByteArray::number(seconds, 'f', 3);
    const char* command[] = {"seek", by.constData(), "relative", nullptr};
    mpv_command_async(mpv_, 0, command);
}

void TrailerPlayer::drainEvents() {
    while (mpv_) {
        // A timeout of 0 returns at once. One wake-up can stand for several events, so the loop
        // reads until none is left. The event's data is valid only until the next call, so handle
        // must copy what it keeps.
        mpv_event* event = mpv_wait_event(mpv_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) break;
        handle(*event);
    }
}

// Loading waits until the hook is continued, so both paths must call mpv_hook_continue with this
// id. A missing name becomes an empty address and is refused.
void TrailerPlayer::onLoadHook(quint64 id) {
    char* name = mpv_get_property_string(mpv_, "stream-open-filename");
    const QString address = name ? QString::fromUtf8(name) : QString();
    mpv_free(name);
    if (!isTrailerWebAddress(address)) {
        // Nothing is opened: playback stops before the hook lets the load go on.
        refused_.append(address);
        mpv_set_property_string(mpv_, "stream-open-filename", "null://");
        const char* stop[] = {"stop", nullptr};
        mpv_command(mpv_, stop);
        mpv_hook_continue(mpv_, id);
        reportError(QStringLiteral("not a web address"));
        return;
    }
    mpv_hook_continue(mpv_, id);
}

void TrailerPlayer::handle(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_HOOK: {
            const auto* hook = static_cast<const mpv_event_hook*>(event.data);
            onLoadHook(hook->id);
            break;
        }
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            // Only errors are reported; a normal end or the stop sent by onLoadHook passes
            // silently.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                QString text = QString::fromUtf8(mpv_error_string(end->error)).trimmed();
                if (text.isEmpty()) text = QStringLiteral("playback error");
                reportError(text);
            }
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* log = static_cast<const mpv_event_log_message*>(event.data);
            // mpv's level numbers grow with detail (fatal 10, error 20, warn 30), so a larger one
            // is less severe.
            if (log->log_level > MPV_LOG_LEVEL_ERROR) break;
            // Log lines end in a line break; trimming removes it and lets blank lines be dropped.
            const QString text = QString::fromUtf8(log->text).trimmed();
            if (!text.isEmpty())
                reportError(QStringLiteral("[%1] %2").arg(QString::fromUtf8(log->prefix), text));
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            // A property without a value, such as the duration while nothing is loaded, arrives
            // with format NONE and no data to read.
            const bool present = property->format != MPV_FORMAT_NONE && property->data;
            switch (event.reply_userdata) {
                case kWidth:
                case kHeight: {
                    std::optional<qint64> value;
                    // Left empty when the size is unknown, which keeps that apart from a size of
                    // 0.
                    if (present) value = *static_cast<const int64_t*>(property->data);
                    (event.reply_userdata == kWidth ? videoWidth_ : videoHeight_) = value;
                    // Width and height arrive as separate events, so after the first one the pair
                    // may briefly mix new and old values.
                    emit videoSizeChanged();
                    break;
                }
                case kPause:
                    // mpv stores a flag as an int, not a bool, so it must be read through an int
                    // pointer.
                    paused_ = present && *static_cast<const int*>(property->data) != 0;
                    emit stateChanged();
                    break;
                case kMute:
                    muted_ = present && *static_cast<const int*>(property->data) != 0;
                    emit stateChanged();
                    break;
                case kTimePos:
                    // Falls back to 0 when there is no position, so the last trailer's time does
                    // not remain.
                    position_ = present ? *static_cast<const double*>(property->data) : 0;
                    emit stateChanged();
                    break;
                case kDuration:
                    duration_ = present ? *static_cast<const double*>(property->data) : 0;
                    emit stateChanged();
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace quillarene
