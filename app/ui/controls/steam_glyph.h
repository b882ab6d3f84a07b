#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantAnimation>

#include "ui/style/scene_clock.h"

#include "core/steam/steam_link_state.h"

class QPainter;

namespace quillarene {

// Inside canvas inset by 2 px: a ring of the colour at trackAlpha (none at 0), and over it an
// arc from the top, clockwise over sweep of a full turn, stroke wide with round caps.
void paintArcRing(QPainter* painter, const QRectF& canvas, const QColor& color, double sweep,
                  double stroke, double trackAlpha);
// The Steam glyph's arc: 2.4 px over a track at 18 %.
void paintSteamArc(QPainter* painter, const QRectF& canvas, const QColor& color, double sweep);

// paintArcRing as an item; a spinner turns it.
class ArcRing : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double sweep READ sweep WRITE setSweep NOTIFY changed)
    Q_PROPERTY(double stroke READ stroke WRITE setStroke NOTIFY changed)
    Q_PROPERTY(double trackAlpha READ trackAlpha WRITE setTrackAlpha NOTIFY changed)
public:
    explicit ArcRing(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    QColor color() const { return color_; }
    double sweep() const { return sweep_; }
    double stroke() const { return stroke_; }
    double trackAlpha() const { return trackAlpha_; }
    void setColor(const QColor& c);
    void setSweep(double v);
    void setStroke(double v);
    void setTrackAlpha(double v);

signals:
    void changed();

private:
    QColor color_ = Qt::white;
    double sweep_ = 0.25;
    double stroke_ = 2.4;
    double trackAlpha_ = 0;
};

// The Steam chip's glyph for state in a square of side `side` at the origin, at phase t of its
// 1.8 s cycle (0 <= t < 1). t = 0 is the still picture.
void paintSteamGlyph(QPainter* painter, double side, SteamLinkState state, const QColor& color,
                     double t);

// The glyph as an item: it runs its own 1.8 s cycle while it animates, that is outside lite
// mode and for every state but notInstalled. The cycle is not an AgentPerf loop: lite mode is
// read when the glyph is made and at each refresh (a new state, colour or value), so a switch
// to lite mode stops a running glyph at its next refresh. The idle gate pauses the cycle.
class SteamGlyph : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(int linkState READ stateIndex WRITE setStateIndex NOTIFY linkStateChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double phase READ phase NOTIFY phaseChanged)
    // The cycle is wanted (it may still be paused by the idle gate).
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
    // The cycle is moving now.
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // Given a scene clock, the cycle moves on its frame ticks, read off its time, instead of on
    // Qt's animation timer (whose running animation keeps the window drawing at the display's
    // rate); the clock's ticks rest while the PC is idle.
    Q_PROPERTY(quillarene::SceneClock* pace READ pace WRITE setPace NOTIFY paceChanged)
public:
    static constexpr int kCycleMs = 1800;

    explicit SteamGlyph(QQuickItem* parent = nullptr);

    static bool animates(SteamLinkState state, bool lite);

    void paint(QPainter* painter) override;

    int stateIndex() const { return int(state_); }
    void setStateIndex(int index);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    double phase() const { return phase_; }
    bool animating() const { return wanted_; }
    bool running() const;

    SceneClock* pace() const { return pace_; }
    void setPace(SceneClock* clock);

    // The chip calls this for every new value it shows.
    Q_INVOKABLE void refresh();

signals:
    void linkStateChanged();
    void colorChanged();
    void phaseChanged();
    void animatingChanged();
    void runningChanged();
    void paceChanged();

protected:
    void componentComplete() override;

private:
    void followIdle();
    void setPhase(double t);

    SteamLinkState state_ = SteamLinkState::checking;
    QColor color_ = Qt::white;
    double phase_ = 0;
    bool wanted_ = false;
    QVariantAnimation cycle_;
    QPointer<SceneClock> pace_;
    QMetaObject::Connection paceTick_;
    double pacedFrom_ = 0;  // the pace's seconds when the paced cycle began
};

}  // namespace quillarene
