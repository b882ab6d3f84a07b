#include "music/agent_music.h"

#include <QPointer>
#include <cmath>

#include "base/preferences.h"
#include "music/music_http.h"
#include "music/stream_player.h"

namespace quillarene {

double storedMusicVolume(const Preferences& preferences) {
    const QVariant v = preferences.value(QString::fromLatin1(AgentMusic::volumeKey));
    if (!v.isValid()) return 0.7;
    // The INI store hands a number back as text: it must read as a number 0..1.
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return 0.7;
    return std::clamp(d, 0.0, 1.0);
}

AgentMusic::AgentMusic(bool hotKeys, Preferences& preferences, SessionPredicate sessionActive,
                       QObject* parent)
    : AgentMusic(hotKeys, preferences, std::move(sessionActive), MusicSetup{}, parent) {}

AgentMusic::AgentMusic(bool hotKeys, Preferences& preferences, SessionPredicate sessionActive,
                       MusicSetup setup, QObject* parent)
    : QObject(parent),
      hotKeys_(hotKeys),
      preferences_(preferences),
      sessionActive_(std::move(sessionActive)),
      clock_(setup.clock ? setup.clock : &SystemClock::instance()) {
    Clock& clock = *clock_;
    auto http = [&] { return std::make_unique<MusicHttp>(clock, setup.extraCa); };
    std::optional<QSslConfiguration> coverTls;
    if (!setup.extraCa.isEmpty()) {
        coverTls = QSslConfiguration::defaultConfiguration();
        coverTls->addCaCertificates(setup.extraCa);
    }
    coverCache_ = std::make_unique<CoverCache>(clock, nullptr, coverTls);
    jamendo_ = std::make_unique<JamendoProvider>(http(), setup.endpoints.jamendoHost);
    musicUserAgent() = QStringLiteral("QuillareneAgent/1.18.2");
    if (setup.player) {
        player_ = std::move(setup.player);
    } else {
        StreamMusicPlayer::Options options;
        options.audioOutput = setup.audioOutput;
        player_ = std::make_unique<StreamMusicPlayer>(clock, options);
    }
    const double initial = storedMusicVolume(preferences_);
    Preferences* prefs = &preferences_;
    local_ = std::make_unique<LocalMusicController>(
        *player_, [prefs](double v) { prefs->setValue(QString::fromLatin1(volumeKey), v); },
        initial, clock);
    radio_ = std::make_unique<RadioBrowserProvider>(http(), setup.endpoints.radioMirrors);
    audius_ = std::make_unique<AudiusProvider>(http(), setup.endpoints.audiusDiscovery);
    search_ = std::make_unique<MusicSearch>(
        QList<MusicProvider*>{radio_.get(), audius_.get(), jamendo_.get()});
    connect(local_.get(), &LocalMusicController::changed, this, &AgentMusic::onPlayer);
}

AgentMusic::~AgentMusic() {
    // The controller goes before the player it drives.
    hotkeys_.reset();
    local_.reset();
    player_.reset();
}

bool AgentMusic::isActive() const {
    if (activeOverride_) return *activeOverride_;
    return local_ && local_->isActive();
}

void AgentMusic::setTrackCurrent(bool current) {
    if (activeOverride_ == current) return;
    activeOverride_ = current;
    onPlayer();
}

void AgentMusic::setPanelOpen(bool open) {
    if (panelOpen_ == open) return;
    panelOpen_ = open;
    emit panelOpenChanged();
}

void AgentMusic::setHotkeys(std::unique_ptr<MusicHotkeyPolling> hotkeys) {
    if (!hotKeys_) return;  // developer mode has none
    hotkeys_ = std::move(hotkeys);
    if (hotkeys_ && isActive() && !hotkeys_->isPolling()) hotkeys_->start();
}

void AgentMusic::onPlayer() {
    if (hotkeys_) {
        if (isActive() && !hotkeys_->isPolling())
            hotkeys_->start();
        else if (!isActive() && hotkeys_->isPolling())
            hotkeys_->stop();
    }
    emit changed();
}

void AgentMusic::onSessionChanged() {
    if (sessionActive_ && sessionActive_()) return;
    if (activeOverride_) setTrackCurrent(false);
    if (local_->isActive()) local_->stop();
    closePanel();
}

void AgentMusic::loadJamendoKey(KeyGetter getter) {
    if (loadingKey_ || keyLoaded_ || !getter) return;
    loadingKey_ = true;
    QPointer<AgentMusic> self(this);
    getter(
        [self](std::optional<QString> key) {
            if (!self) return;
            self->keyLoaded_ = true;  // stays: the id is loaded once per process
            self->jamendo_->setClientId(std::move(key));
        },
        [self] {
            if (self) self->loadingKey_ = false;
        });
}

const std::optional<QString>& AgentMusic::jamendoKey() const { return jamendo_->clientId(); }

void AgentMusic::onHotkey(MusicKeyAction action) {
    if (!isActive()) return;
    switch (action) {
        case MusicKeyAction::playPause:
            local_->togglePlayPause();
            break;
        case MusicKeyAction::next:
            local_->next();
            break;
        case MusicKeyAction::previous:
            local_->previous();
            break;
        case MusicKeyAction::volumeUp:
            local_->stepVolume(0.04);
            break;
        case MusicKeyAction::volumeDown:
            local_->stepVolume(-0.04);
            break;
        case MusicKeyAction::mute:
            local_->setMuted(!local_->muted());
            break;
    }
}

}  // namespace quillarene
