#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <functional>
#include <memory>

#include "features/trailer/trailer_player.h"

namespace quillarene {

class Clock;
class Timer;
class TrailerVideoItem;

using TrailerFailure = std::function<void()>;
// Builds the item that plays a trailer address inside context (it becomes the item's parent);
// the item may call onFailed at any time, any number of times.
using TrailerSurfaceBuilder =
    std::function<QQuickItem*(QQuickItem* context, const QString& source, TrailerFailure onFailed)>;

// The process-wide builder; until one is installed it is noEngine.
const TrailerSurfaceBuilder& trailerSurfaceBuilder();
// An empty builder puts noEngine back.
void setTrailerSurfaceBuilder(TrailerSurfaceBuilder builder);

// No video engine: an empty box, and the failure right after the current frame.
QQuickItem* noEngine(QQuickItem* context, const QString& source, TrailerFailure onFailed);

// The libmpv surface: plays the address through a TrailerPlayer made with the settings; the
// start check's timer comes from the clock.
TrailerSurfaceBuilder trailerVideoSurface(Clock& clock, TrailerPlayerSettings settings);

// Plays one address: fails on a player error, or when no picture size is known 20 s after the
// address was opened. Disposing it stops playback and releases the handle.
class TrailerVideoSurface : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(quillarene::TrailerPlayer* player READ player CONSTANT)
public:
    static constexpr qint64 kStartCheckMs = 20000;

    TrailerVideoSurface(Clock& clock, const TrailerPlayerSettings& settings, QString source,
                        TrailerFailure onFailed, QQuickItem* parent = nullptr);
    ~TrailerVideoSurface() override;

    TrailerPlayer* player() const { return player_.get(); }

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void fail();

    TrailerFailure onFailed_;
    std::unique_ptr<TrailerPlayer> player_;
    TrailerVideoItem* video_ = nullptr;
    std::unique_ptr<Timer> startCheck_;
};

// The place in a view where a built surface lives: while active it holds the surface the
// installed builder made for the source, and forwards its failures.
class TrailerSurfaceHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QQuickItem* surface READ surface NOTIFY surfaceChanged)
public:
    explicit TrailerSurfaceHost(QQuickItem* parent = nullptr);
    ~TrailerSurfaceHost() override;

    QString source() const { return source_; }
    void setSource(const QString& source);
    bool active() const { return active_; }
    void setActive(bool active);
    QQuickItem* surface() const { return surface_; }
    // Hands the keys to the surface's first stop (its playback controls); false when it has
    // none.
    Q_INVOKABLE bool takeKeys();

signals:
    void sourceChanged();
    void activeChanged();
    void surfaceChanged();
    void failed();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void sync();
    void drop();

    QString source_;
    bool active_ = false;
    QPointer<QQuickItem> surface_;
    // Failures of a surface that was already dropped are not forwarded.
    quint64 generation_ = 0;
};

}  // namespace quillarene
