#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

#include "music/agent_music.h"

namespace quillarene {

// The position bar's values: refreshed twice a second on its own, held still while dragged,
// and one seek when the drag ends. A track of unknown length cannot be sought.
class MusicProgressForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentMusic* music READ music WRITE setMusic NOTIFY musicChanged)
    // "none" without a current track, "live" for a live stream, else "bar".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(bool lengthKnown READ lengthKnown NOTIFY changed)
    // The slider's range and value (0..1 and 0 when the length is unknown).
    Q_PROPERTY(double to READ to NOTIFY changed)
    Q_PROPERTY(double value READ value NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
public:
    static constexpr int kRefreshMs = 500;

    explicit MusicProgressForm(QObject* parent = nullptr);

    AgentMusic* music() const { return music_; }
    void setMusic(AgentMusic* music);

    QString kind() const;
    bool lengthKnown() const { return lengthMs() > 0; }
    double to() const { return lengthKnown() ? double(lengthMs()) : 1.0; }
    double value() const;
    QString positionText() const;
    QString lengthText() const;
    bool dragging() const { return drag_.has_value(); }

    Q_INVOKABLE void dragTo(double ms);
    Q_INVOKABLE void endDrag();
    // One refresh tick (the timer's; public for tests).
    void refresh();

signals:
    void musicChanged();
    void changed();

private:
    LocalMusicController* local() const { return music_ ? music_->local() : nullptr; }
    qint64 lengthMs() const;

    QPointer<AgentMusic> music_;
    QMetaObject::Connection watch_;
    QTimer timer_;
    std::optional<double> drag_;
};

}  // namespace quillarene
