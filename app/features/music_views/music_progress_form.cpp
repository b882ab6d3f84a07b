/*
 * Supplies the position bar with its range, value and texts, all in milliseconds until they are
 * formatted. A steady timer and the service's changes both lead to refresh(), which makes QML read
 * the values again. During a drag the dragged value replaces the playback position, and endDrag()
 * turns it into a seek.
 */
#include "features/music_views/music_progress_form.h"

#include <cmath>

#include "features/music_views/music_view_parts.h"
#include "features/music_views/music_view_texts.h"

namespace quillarene {

MusicProgressForm::MusicProgressForm(QObject* parent) : QObject(parent) {
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &MusicProgressForm::refresh);
    timer_.start();
}

void MusicProgressForm::setMusic(AgentMusic* music) {
    if (music_ == music) return;
    if (watch_) disconnect(watch_);
    music_ = music;
    if (music_) watch_ = connect(music_, &AgentMusic::changed, this, &MusicProgressForm::refresh);
    emit musicChanged();
    emit changed();
}

void MusicProgressForm::refresh() {
    if (drag_) return;
    emit changed();
}

qint64 MusicProgressForm::lengthMs() const {
    const MusicTrackRef t = local() ? local()->current() : nullptr;
    return t ? t->seconds() * 1000 : 0;
}

QString MusicProgressForm::kind() const {
    const MusicTrackRef t = local() ? local()->current() : nullptr;
    if (!t) return QStringLiteral("none");
    return t->live() ? QStringLiteral("live") : QStringLiteral("bar");
}

double MusicProgressForm::value() const {
    // Clamped on each read, because the track, and with it the range, can change during a drag.
    if (drag_) return std::clamp(*drag_, 0.0, to());
    if (!lengthKnown() || !local()) return 0;
    return double(std::clamp<qint64>(local()->position(), 0, lengthMs()));
}

QString MusicProgressForm::positionText() const {
    return trackTimeText(qint64(std::llround(value())));
}

QString MusicProgressForm::lengthText() const {
    return lengthKnown() ? trackTimeText(lengthMs()) : texts::musicView::unknownLength;
}

void MusicProgressForm::dragTo(double ms) {
    if (!lengthKnown()) return;
    drag_ = ms;
    emit changed();
}

void MusicProgressForm::endDrag() {
    if (!drag_) return;
    // Worked out before the reset, which discards the dragged value. A drag to 250000 on a 180 s
    // track gives 180000.
    const double target = std::clamp(*drag_, 0.0, to());
    drag_.reset();
    emit changed();
    // The length is tested again because the track may have changed since dragTo() accepted the
    // drag.
    if (lengthKnown() && local()) local()->seek(qint64(std::llround(target)));
}

}  // namespace quillarene
