/*
 * Turns the music service's current track and playback status into plain values for QML, and
 * passes the controls on to its queue controller. Each getter asks the controller afresh and falls
 * back to an empty, zero or false value when there is no service, controller or track. The
 * service's one changed signal is relayed as changed(), on which the bound properties are read
 * again.
 */
#include "features/music_views/music_island_form.h"

#include "features/music_views/music_view_parts.h"
#include "features/music_views/music_view_texts.h"

namespace quillarene {

namespace t = texts::musicView;

MusicIslandForm::MusicIslandForm(QObject* parent) : QObject(parent) {}

void MusicIslandForm::setMusic(AgentMusic* music) {
    if (music_ == music) return;
    // Without this the former service would go on triggering changed() after the switch.
    if (watch_) disconnect(watch_);
    music_ = music;
    if (music_) watch_ = connect(music_, &AgentMusic::changed, this, &MusicIslandForm::changed);
    emit musicChanged();
    emit changed();
}

MusicTrackRef MusicIslandForm::track() const { return local() ? local()->current() : nullptr; }

// The source is part of the key because two catalogues may use the same id: id 7 from each still
// gives two different keys.
QString MusicIslandForm::trackKey() const {
    const MusicTrackRef t = track();
    return t ? musicSourceKey(t->source()) + QLatin1Char(':') + t->id() : QString();
}

QString MusicIslandForm::title() const {
    const MusicTrackRef t = track();
    return t ? t->title() : QString();
}

QString MusicIslandForm::subtitle() const {
    const MusicTrackRef t = track();
    if (!t) return {};
    // Loading is tested first, so it hides the track's own subtitle. The local t does not get in
    // the way of t::loading, since a name before :: is looked up among namespaces and types and
    // skips variables.
    if (loading()) return t::loading;
    return t->subtitle().isEmpty() ? musicSourceLabel(t->source()) : t->subtitle();
}

QString MusicIslandForm::trackSubtitle() const {
    const MusicTrackRef t = track();
    return t ? t->subtitle() : QString();
}

QString MusicIslandForm::coverUrl() const {
    const MusicTrackRef t = track();
    return t ? t->coverUrlText() : QString();
}

QColor MusicIslandForm::sourceColor() const {
    const MusicTrackRef t = track();
    return t ? QColor::fromRgba(musicSourceColor(t->source())) : QColor();
}

bool MusicIslandForm::radio() const {
    const MusicTrackRef t = track();
    return t && t->source() == MusicSource::radio;
}

bool MusicIslandForm::live() const {
    const MusicTrackRef t = track();
    return t && t->live();
}

QString MusicIslandForm::sourceLabel() const {
    const MusicTrackRef t = track();
    return t ? musicSourceLabel(t->source()) : QString();
}

bool MusicIslandForm::playing() const {
    return local() && local()->status() == LocalMusicStatus::playing;
}

bool MusicIslandForm::loading() const {
    return local() && local()->status() == LocalMusicStatus::loading;
}

// hasTrack() comes first because a track implies a controller, which the next test dereferences.
// An error left over while playback runs stays hidden.
bool MusicIslandForm::showError() const { return hasTrack() && local()->hasError() && !playing(); }

QString MusicIslandForm::errorText() const { return local() ? local()->errorText() : QString(); }

double MusicIslandForm::volume() const { return local() ? local()->volume() : 0; }

bool MusicIslandForm::muted() const { return local() && local()->muted(); }

QString MusicIslandForm::volumeIcon() const { return musicVolumeIcon(volume(), muted()); }

QString MusicIslandForm::playTip() const { return playing() ? t::islandPause : t::islandResume; }

void MusicIslandForm::previous() {
    if (local()) local()->previous();
}

void MusicIslandForm::togglePlayPause() {
    if (local() && !loading()) local()->togglePlayPause();
}

void MusicIslandForm::next() {
    if (local()) local()->next();
}

void MusicIslandForm::toggleMute() {
    // Flips the controller's own flag, so a mute made elsewhere is taken into account.
    if (local()) local()->setMuted(!local()->muted());
}

void MusicIslandForm::setVolume(double volume) {
    if (local()) local()->setVolume(volume);
}

void MusicIslandForm::openPanel() {
    if (music_) music_->openPanel();
}

}  // namespace quillarene
