#pragma once

#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <optional>

struct mpv_handle;
struct mpv_event;

namespace quillarene {

// What a trailer player needs from its surroundings.
struct TrailerPlayerSettings {
    // The disk cache's folder; it belongs under the agent's temporary folder.
    QString cacheDir;
    // Options set after the fixed ones, before the handle starts (tests: "ao" = "null").
    QList<QPair<QByteArray, QByteArray>> extraOptions;
};

// Only web addresses may be played; everything else (local paths, UNC paths, file:, data:)
// is refused, including the entries of a remote playlist.
bool isTrailerWebAddress(const QString& address);

// One libmpv handle that streams one trailer. Its events are read on the thread that owns the
// object (the UI thread), woken by libmpv through a queued call.
class TrailerPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the trailer surface")
    Q_PROPERTY(bool paused READ paused NOTIFY stateChanged)
    Q_PROPERTY(double position READ position NOTIFY stateChanged)
    Q_PROPERTY(double duration READ duration NOTIFY stateChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY stateChanged)
public:
    explicit TrailerPlayer(const TrailerPlayerSettings& settings, QObject* parent = nullptr);
    // The render context bound to the handle must be freed before this runs.
    ~TrailerPlayer() override;

    mpv_handle* handle() const { return mpv_; }
    bool valid() const { return mpv_ != nullptr; }

    // A video output is attached: frames go to the render context from here on.
    void bindVideo();
    // Opens the address and starts playback; an address that is not a web address fails.
    void open(const QString& address);

    std::optional<qint64> videoWidth() const { return videoWidth_; }
    std::optional<qint64> videoHeight() const { return videoHeight_; }
    bool paused() const { return paused_; }
    double position() const { return position_; }
    double duration() const { return duration_; }
    bool muted() const { return muted_; }
    // Addresses the player refused to open, for the logs and the tests.
    const QStringList& refused() const { return refused_; }

    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void seekTo(double seconds);
    // From where it plays, forwards or, negative, backwards.
    Q_INVOKABLE void seekBy(double seconds);

signals:
    // A player error; the text is never empty.
    void error(const QString& text);
    void videoSizeChanged();
    void stateChanged();

private:
    Q_INVOKABLE void drainEvents();
    void handle(const mpv_event& event);
    void onLoadHook(quint64 id);
    void reportError(const QString& text);
    static void wakeUp(void* self);

    mpv_handle* mpv_ = nullptr;
    std::optional<qint64> videoWidth_;
    std::optional<qint64> videoHeight_;
    bool paused_ = true;
    double position_ = 0;
    double duration_ = 0;
    bool muted_ = false;
    QStringList refused_;
};

}  // namespace quillarene
