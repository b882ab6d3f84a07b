#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

#include "core/steam/steam_link_state.h"

namespace quillarene {

// What the PC says about its Steam client.
struct SteamStatus {
    Q_GADGET
    Q_PROPERTY(bool installed MEMBER installed)
    Q_PROPERTY(bool running MEMBER running)
    Q_PROPERTY(bool signedIn MEMBER signedIn)
    Q_PROPERTY(QString account READ accountText)
    Q_PROPERTY(bool autoLogin MEMBER autoLogin)
public:
    bool installed = false;
    bool running = false;
    bool signedIn = false;
    std::optional<QString> account;
    bool autoLogin = false;

    // A PC without Steam; the controller starts with it.
    static SteamStatus none() { return {}; }
    QString accountText() const { return account.value_or(QString()); }
    bool operator==(const SteamStatus&) const = default;
};

// The one state the Steam chip shows, with its account, updating count and percent.
struct SteamLink {
    Q_GADGET
    Q_PROPERTY(int state READ stateIndex)
    Q_PROPERTY(QString account READ accountText)
    Q_PROPERTY(int updating MEMBER updating)
    Q_PROPERTY(QVariant percent READ percentValue)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString detail READ detailText)
public:
    SteamLinkState state = SteamLinkState::checking;
    std::optional<QString> account;
    int updating = 0;
    std::optional<int> percent;

    // (detail, title); the detail may be nothing.
    std::pair<std::optional<QString>, QString> labels() const;
    QString title() const { return labels().second; }
    QString detailText() const { return labels().first.value_or(QString()); }
    int stateIndex() const { return static_cast<int>(state); }
    QString accountText() const { return account.value_or(QString()); }
    QVariant percentValue() const { return percent ? QVariant(*percent) : QVariant(); }

    bool operator==(const SteamLink&) const = default;
};

// The first rule that applies: not installed, not running, not signed in, offline (only a
// definite false), nothing updating, else downloading.
SteamLink steamLinkOf(std::optional<int> percent, std::optional<bool> online,
                      const SteamStatus& status, int updating);

// Holds the current SteamLink and tells its listeners only about real changes.
class SteamLinkNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillarene::SteamLink value READ value NOTIFY changed)
public:
    using QObject::QObject;
    const SteamLink& value() const { return value_; }
    void set(const SteamLink& link);

signals:
    void changed();

private:
    SteamLink value_;
};

}  // namespace quillarene

Q_DECLARE_METATYPE(quillarene::SteamLink)
Q_DECLARE_METATYPE(quillarene::SteamStatus)
