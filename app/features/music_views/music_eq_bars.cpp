/*
 * Draws a row of rounded bars whose heights come from two animations: a repeating phase that moves
 * them and an amplitude that raises or sinks them. Each value change of either animation schedules
 * a repaint and emits frame(), which tells QML to read phase, amplitude and moving again.
 * setPlaying() turns the amplitude round and starts the phase, and the end of a full sink stops
 * the phase. Until componentComplete() runs, and in lite mode, setPlaying() just stores the flag
 * and asks for a redraw.
 */
#include "features/music_views/music_eq_bars.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "core/runtime/perf_mode.h"
#include "features/music_views/music_view_parts.h"

namespace quillarene {

MusicEqBars::MusicEqBars(QQuickItem* parent) : QQuickPaintedItem(parent), lite_(AgentPerf::lite()) {
    setAntialiasing(true);
    phase_ = new QVariantAnimation(this);
    phase_->setStartValue(0.0);
    phase_->setEndValue(1.0);
    phase_->setDuration(1400);
    amp_ = new QVariantAnimation(this);
    amp_->setStartValue(0.0);
    amp_->setEndValue(1.0);
    amp_->setDuration(500);
    auto repaint = [this] {
        update();
        emit frame();
    };
    connect(phase_, &QVariantAnimation::valueChanged, this, repaint);
    connect(amp_, &QVariantAnimation::valueChanged, this, repaint);
    // Only a full sink stops the phase; an interrupted one leaves it running.
    connect(amp_, &QVariantAnimation::finished, this, [this] {
        if (!playing_ && amp_->direction() == QAbstractAnimation::Backward) phase_->stop();
        // The last value change arrives while amp_ still counts as running, so moving() needs this
        // further signal to be read as false.
        emit frame();
    });
}

void MusicEqBars::componentComplete() {
    QQuickPaintedItem::componentComplete();
    complete_ = true;
    // Created playing: at full height from the start.
    amp_->setCurrentTime(playing_ ? amp_->duration() : 0);
    if (playing_ && !lite_) AgentPerf::loop(phase_);
    update();
}

void MusicEqBars::setPlaying(bool playing) {
    if (playing_ == playing) return;
    playing_ = playing;
    emit playingChanged();
    if (!complete_ || lite_) {
        update();
        emit frame();
        return;
    }
    if (playing) {
        if (phase_->state() != QAbstractAnimation::Running) AgentPerf::loop(phase_);
        amp_->setDirection(QAbstractAnimation::Forward);
    } else {
        // A running animation turns round where it stands: 200 ms into the rise the amplitude is
        // 0.4, and it sinks from there in 200 ms.
        amp_->setDirection(QAbstractAnimation::Backward);
    }
    // A stopped animation set to run backward starts from its end, so a sink from rest begins at
    // full height.
    if (amp_->state() != QAbstractAnimation::Running) amp_->start();
}

void MusicEqBars::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    emit colorChanged();
    update();
}

void MusicEqBars::setLevel(double level) {
    // Clamped before the comparison, so 1.5 on a level already at 1 emits nothing.
    level = std::clamp(level, 0.0, 1.0);
    if (level_ == level) return;
    level_ = level;
    emit levelChanged();
    update();
}

double MusicEqBars::phase() const { return phase_->currentValue().toDouble(); }

double MusicEqBars::amplitude() const {
    if (lite_) return playing_ ? 0.6 : 0.25;
    return amp_->currentValue().toDouble();
}

bool MusicEqBars::moving() const {
    return phase_->state() == QAbstractAnimation::Running ||
           amp_->state() == QAbstractAnimation::Running;
}

void MusicEqBars::paint(QPainter* painter) {
    const double W = width(), H = height();
    // Five bars and four gaps share nine equal slots: at width 90 each is 10 wide and bar 2 starts
    // at 40.
    const double w = W / 9;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < kBars; ++i) {
        const double h = eqBarFraction(i, phase(), amplitude(), level_) * H;
        // y grows downward, so H - h stands each bar on the bottom edge.
        const QRectF bar(2 * i * w, H - h, w, h);
        QLinearGradient fill(bar.bottomLeft(), bar.topLeft());
        QColor bottom = color_;
        bottom.setAlphaF(0.55f);
        fill.setColorAt(0, bottom);
        fill.setColorAt(1, color_);
        QPainterPath path;
        path.addRoundedRect(bar, w / 2, w / 2);
        painter->fillPath(path, fill);
    }
}

}  // namespace quillarene
