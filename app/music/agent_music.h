#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace quillarene {

class Preferences;

// The music service as the rest of the agent sees it: a change notifier that stops playback
// when the customer's session ends and loads the Jamendo client id once. The player and the
// catalogues plug in behind it.
class AgentMusic : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool panelOpen READ panelOpen WRITE setPanelOpen NOTIFY panelOpenChanged)
public:
    using SessionPredicate = std::function<bool()>;
    // The getter answers the key, or nothing; failed reports a failure (a later try may come).
    using KeyGetter = std::function<void(std::function<void(std::optional<QString> key)> done,
                                         std::function<void()> failed)>;

    AgentMusic(bool hotKeys, Preferences& preferences, SessionPredicate sessionActive,
               QObject* parent = nullptr);

    bool hotKeys() const { return hotKeys_; }
    // True while a track is current.
    bool isActive() const { return active_; }
    // The player's report of whether a track is current.
    void setTrackCurrent(bool current);
    bool panelOpen() const { return panelOpen_; }
    void setPanelOpen(bool open);
    void closePanel() { setPanelOpen(false); }

    // Outside a session playback stops and the panel closes.
    void onSessionChanged();
    // Once: a call while one runs or after a success does nothing.
    void loadJamendoKey(KeyGetter getter);
    const std::optional<QString>& jamendoKey() const { return jamendoKey_; }

signals:
    void changed();
    void panelOpenChanged();

private:
    bool hotKeys_;
    Preferences& preferences_;
    SessionPredicate sessionActive_;
    bool active_ = false;
    bool panelOpen_ = false;
    bool loadingKey_ = false;
    std::optional<QString> jamendoKey_;
};

}  // namespace quillarene
