#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include "music/agent_music.h"

namespace quillarene {

// What the music island shows of the music service, and its controls. It holds no playback
// state: every value is read from the service's queue controller on each change.
class MusicIslandForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentMusic* music READ music WRITE setMusic NOTIFY musicChanged)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY changed)
    // source key + ":" + id; the drop-in animation restarts when it changes.
    Q_PROPERTY(QString trackKey READ trackKey NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The island's line: "loading" while loading, else the track's subtitle or its source.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The track's own subtitle, as the panel's now-playing block shows it.
    Q_PROPERTY(QString trackSubtitle READ trackSubtitle NOTIFY changed)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY changed)
    Q_PROPERTY(QColor sourceColor READ sourceColor NOTIFY changed)
    Q_PROPERTY(bool radio READ radio NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showError READ showError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    // 0 when muted, else the volume: the equaliser's level and the slider's value.
    Q_PROPERTY(double level READ level NOTIFY changed)
    Q_PROPERTY(QString volumeIcon READ volumeIcon NOTIFY changed)
    Q_PROPERTY(QString playIcon READ playIcon NOTIFY changed)
    Q_PROPERTY(QString playTip READ playTip NOTIFY changed)
public:
    explicit MusicIslandForm(QObject* parent = nullptr);

    AgentMusic* music() const { return music_; }
    void setMusic(AgentMusic* music);

    bool hasTrack() const { return track() != nullptr; }
    QString trackKey() const;
    QString title() const;
    QString subtitle() const;
    QString trackSubtitle() const;
    QString coverUrl() const;
    QColor sourceColor() const;
    bool radio() const;
    bool live() const;
    QString sourceLabel() const;
    bool playing() const;
    bool loading() const;
    bool showError() const;
    QString errorText() const;
    double volume() const;
    bool muted() const;
    double level() const { return muted() ? 0 : volume(); }
    QString volumeIcon() const;
    QString playIcon() const { return playing() ? "pause" : "play_arrow"; }
    QString playTip() const;

    Q_INVOKABLE void previous();
    // Does nothing while a track loads, so a second toggle cannot reach the load.
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void next();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void openPanel();

signals:
    void musicChanged();
    void changed();

private:
    LocalMusicController* local() const { return music_ ? music_->local() : nullptr; }
    MusicTrackRef track() const;

    QPointer<AgentMusic> music_;
    QMetaObject::Connection watch_;
};

}  // namespace quillarene
