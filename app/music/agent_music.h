#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "music/cover_cache.h"
#include "music/local_music_controller.h"
#include "music/music_key_action.h"
#include "music/music_player.h"
#include "music/music_providers.h"
#include "music/music_search.h"

namespace quillarene {

class Preferences;

// What the music service is built over; the defaults are the product's. Tests hand in a
// fake clock, loopback endpoints, their CA and a silent audio output.
struct MusicSetup {
    Clock* clock = nullptr;  // none: the system clock
    MusicEndpoints endpoints = MusicEndpoints::defaults();
    QList<QSslCertificate> extraCa;
    QString audioOutput;
    std::unique_ptr<MusicPlayer> player;  // none: the stream player over mpv
};

// The music feature's service: owns the play queue, the search and the providers, keeps the
// panel flag, remembers the volume, loads the Jamendo client id once and stops the music when
// the customer's session ends. Notifies whenever the queue controller does.
class AgentMusic : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool panelOpen READ panelOpen WRITE setPanelOpen NOTIFY panelOpenChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(quillarene::LocalMusicController* local READ local CONSTANT)
    // The covers of the island, the panel and the track rows.
    Q_PROPERTY(quillarene::CoverCache* coverCache READ coverCache CONSTANT)
public:
    using SessionPredicate = std::function<bool()>;
    // The getter answers the key, or nothing; failed reports a failure (a later try may come).
    using KeyGetter = std::function<void(std::function<void(std::optional<QString> key)> done,
                                         std::function<void()> failed)>;
    static constexpr const char* volumeKey = "music.volume";

    AgentMusic(bool hotKeys, Preferences& preferences, SessionPredicate sessionActive,
               QObject* parent = nullptr);
    AgentMusic(bool hotKeys, Preferences& preferences, SessionPredicate sessionActive,
               MusicSetup setup, QObject* parent = nullptr);
    ~AgentMusic() override;

    bool hotKeys() const { return hotKeys_; }
    // True while a track is current.
    bool isActive() const;
    bool panelOpen() const { return panelOpen_; }
    void setPanelOpen(bool open);
    Q_INVOKABLE void openPanel() { setPanelOpen(true); }
    Q_INVOKABLE void closePanel() { setPanelOpen(false); }

    LocalMusicController* local() const { return local_.get(); }
    CoverCache* coverCache() const { return coverCache_.get(); }
    MusicSearch* search() const { return search_.get(); }
    JamendoProvider* jamendo() const { return jamendo_.get(); }
    MusicPlayer* player() const { return player_.get(); }
    // The hot-key poller, present only when hot keys are enabled and one was installed.
    MusicHotkeyPolling* hotkeys() const { return hotkeys_.get(); }
    void setHotkeys(std::unique_ptr<MusicHotkeyPolling> hotkeys);
    // Shell and window tests: a current track without any player work.
    void setTrackCurrent(bool current);

    // Outside a session playback stops and the panel closes.
    void onSessionChanged();
    // Once: a call while one runs or after a success does nothing.
    void loadJamendoKey(KeyGetter getter);
    const std::optional<QString>& jamendoKey() const;
    void onHotkey(MusicKeyAction action);

signals:
    void changed();
    void panelOpenChanged();

private:
    void onPlayer();

    bool hotKeys_;
    Preferences& preferences_;
    SessionPredicate sessionActive_;
    bool panelOpen_ = false;
    bool loadingKey_ = false;
    bool keyLoaded_ = false;
    std::optional<bool> activeOverride_;
    Clock* clock_;
    std::unique_ptr<CoverCache> coverCache_;
    std::unique_ptr<JamendoProvider> jamendo_;
    std::unique_ptr<MusicPlayer> player_;
    std::unique_ptr<LocalMusicController> local_;
    std::unique_ptr<RadioBrowserProvider> radio_;
    std::unique_ptr<AudiusProvider> audius_;
    std::unique_ptr<MusicSearch> search_;
    std::unique_ptr<MusicHotkeyPolling> hotkeys_;
    std::shared_ptr<bool> alive_;
};

// The stored volume: a number 0..1, or 0.7 when absent or not a number.
double storedMusicVolume(const Preferences& preferences);

}  // namespace quillarene
