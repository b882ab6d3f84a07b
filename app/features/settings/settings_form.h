#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <functional>

#include "core/controller/controller.h"
#include "features/settings/settings_rows.h"
#include "features/settings/settings_texts.h"

namespace quillarene {

// How the Steam card reads and drives the controller's Steam session; each part may be empty.
struct SteamCardLink {
    std::function<SteamCardInput()> read;
    std::function<void()> refreshStatus;
    std::function<void()> connect;
    std::function<void()> disconnect;
    std::function<void(bool)> setRemember;
    std::function<void()> forgetEverywhere;
};

// The controller's own Steam session as the card's link.
SteamCardLink steamCardLinkOf(AgentController& controller);

// The settings page's state over the controller: the sound and mouse rows, the Steam card and
// the click pad. Every change goes to the controller as a partial snapshot at once.
class SettingsForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::AgentController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(quillarene::SettingsSlide volume READ volume NOTIFY changed)
    Q_PROPERTY(quillarene::SettingsSlide mic READ mic NOTIFY changed)
    Q_PROPERTY(quillarene::SettingsSlide speed READ speed NOTIFY changed)
    Q_PROPERTY(quillarene::SettingsSlide doubleClick READ doubleClick NOTIFY changed)
    Q_PROPERTY(quillarene::SettingsToggle mute READ mute NOTIFY changed)
    Q_PROPERTY(quillarene::SettingsToggle micMute READ micMute NOTIFY changed)
    Q_PROPERTY(quillarene::SettingsToggle accel READ accel NOTIFY changed)
    Q_PROPERTY(quillarene::SettingsToggle swap READ swap NOTIFY changed)
    Q_PROPERTY(quillarene::SteamCard steam READ steam NOTIFY changed)
    Q_PROPERTY(int padButtons READ padButtons NOTIFY padChanged)
    Q_PROPERTY(int padCount READ padCount NOTIFY padChanged)
    Q_PROPERTY(QString padMiddle READ padMiddle NOTIFY padChanged)
    // At this width and above the cards stand in two columns.
    Q_PROPERTY(double wideWidth READ wideWidth CONSTANT)
public:
    static constexpr double kWideWidth = 960;

    explicit SettingsForm(QObject* parent = nullptr);
    double wideWidth() const { return kWideWidth; }

    AgentController* controller() const { return controller_; }
    void setController(AgentController* controller);
    // Replaces the Steam card's link (the controller's own by default).
    void setSteamLink(SteamCardLink link);

    const DeviceRows& rows() const { return rows_; }
    SettingsSlide volume() const { return rows_.volume; }
    SettingsSlide mic() const { return rows_.mic; }
    SettingsSlide speed() const { return rows_.speed; }
    SettingsSlide doubleClick() const { return rows_.doubleClick; }
    SettingsToggle mute() const { return rows_.mute; }
    SettingsToggle micMute() const { return rows_.micMute; }
    SettingsToggle accel() const { return rows_.accel; }
    SettingsToggle swap() const { return rows_.swap; }
    SteamCard steam() const { return steam_; }
    int padButtons() const { return padButtons_; }
    int padCount() const { return padCount_; }
    QString padMiddle() const;

    // The tab was opened: the device settings and then the Steam status are read again.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void slide(const QString& key, double value);
    Q_INVOKABLE void toggle(const QString& key, bool value);
    Q_INVOKABLE void resetMouse();

    Q_INVOKABLE void connectSteam();
    Q_INVOKABLE void disconnectSteam();
    Q_INVOKABLE void setSteamRemember(bool on);
    Q_INVOKABLE void forgetSteamEverywhere();

    // The click pad: the buttons held on it, a cancelled press, a double tap, leaving the tab.
    Q_INVOKABLE void padPressed(int buttons);
    Q_INVOKABLE void padCancelled() { padPressed(0); }
    Q_INVOKABLE void padDoubleTapped();
    Q_INVOKABLE void resetPad();

public slots:
    // Reads the rows and the card again; every notification of the controller calls it.
    void refresh();

signals:
    void controllerChanged();
    void changed();
    void padChanged();

private:
    QPointer<AgentController> controller_;
    SteamCardLink steamLink_;
    bool ownLink_ = true;
    DeviceRows rows_;
    SteamCard steam_;
    int padButtons_ = 0;
    int padCount_ = 0;
};

// The page's fixed texts, as QML reads them (`SettingsText.soundTitle`).
class SettingsText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString soundTitle MEMBER soundTitle_ CONSTANT)
    Q_PROPERTY(QString soundSubtitle MEMBER soundSubtitle_ CONSTANT)
    Q_PROPERTY(QString mouseTitle MEMBER mouseTitle_ CONSTANT)
    Q_PROPERTY(QString mouseSubtitle MEMBER mouseSubtitle_ CONSTANT)
    Q_PROPERTY(QString mouseReset MEMBER mouseReset_ CONSTANT)
    Q_PROPERTY(QString padLeft MEMBER padLeft_ CONSTANT)
    Q_PROPERTY(QString padRight MEMBER padRight_ CONSTANT)
    Q_PROPERTY(QString steamTitle MEMBER steamTitle_ CONSTANT)
    Q_PROPERTY(QString steamSubtitle MEMBER steamSubtitle_ CONSTANT)
    Q_PROPERTY(QString saveTitle MEMBER saveTitle_ CONSTANT)
    Q_PROPERTY(QString forget MEMBER forget_ CONSTANT)
public:
    explicit SettingsText(QObject* parent = nullptr) : QObject(parent) {}

private:
    QString soundTitle_ = texts::settingsSoundTitle;
    QString soundSubtitle_ = texts::settingsSoundSubtitle;
    QString mouseTitle_ = texts::settingsMouseTitle;
    QString mouseSubtitle_ = texts::settingsMouseSubtitle;
    QString mouseReset_ = texts::settingsMouseReset;
    QString padLeft_ = texts::settingsPadLeft;
    QString padRight_ = texts::settingsPadRight;
    QString steamTitle_ = texts::steamCardTitle;
    QString steamSubtitle_ = texts::steamCardSubtitle;
    QString saveTitle_ = texts::steamSaveTitle;
    QString forget_ = texts::steamForget;
};

}  // namespace quillarene
