#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaType>
#include <QString>
#include <optional>

#include "core/platform/device_settings.h"
#include "core/steam/steam_link.h"

namespace quillarene {

// One slider row of the settings page as drawn.
struct SettingsSlide {
    Q_GADGET
    QML_VALUE_TYPE(settingsSlide)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString valueText MEMBER valueText)
    Q_PROPERTY(bool present MEMBER present)
    Q_PROPERTY(double position MEMBER position)
    Q_PROPERTY(double from MEMBER from)
    Q_PROPERTY(double to MEMBER to)
    Q_PROPERTY(double step MEMBER step)
public:
    QString key;
    QString icon;
    QString title;
    // The value, or the missing text (or a dash) while the setting was not read.
    QString valueText;
    bool present = false;
    // Where the thumb sits: the value held to the range, the minimum while absent.
    double position = 0;
    double from = 0;
    double to = 1;
    double step = 0;  // 0: continuous
    bool operator==(const SettingsSlide&) const = default;
};

// One switch row; an absent value shows off and cannot be switched.
struct SettingsToggle {
    Q_GADGET
    QML_VALUE_TYPE(settingsToggle)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(bool present MEMBER present)
    Q_PROPERTY(bool on MEMBER on)
public:
    QString key;
    QString title;
    QString subtitle;
    bool present = false;
    bool on = false;
    bool operator==(const SettingsToggle&) const = default;
};

// The sound and mouse cards' rows over one snapshot.
struct DeviceRows {
    SettingsSlide volume, mic, speed, doubleClick;
    SettingsToggle mute, micMute, accel, swap;

    static DeviceRows of(const DeviceSnapshot& snapshot);
    bool operator==(const DeviceRows&) const = default;
};

// The partial snapshot a row's change applies; nothing for an unknown key.
std::optional<DeviceSnapshot> slideChange(const QString& key, double value);
std::optional<DeviceSnapshot> toggleChange(const QString& key, bool value);

// What the Steam card is drawn from.
struct SteamCardInput {
    SteamStatus status;
    bool busy = false;
    bool hasKey = false;  // secure saving is offered
    bool remember = false;
    bool savedHere = false;
    bool savedInCloud = false;
    std::optional<QString> error;
    std::optional<QString> notice;
    bool operator==(const SteamCardInput&) const = default;
};

// The Steam card as drawn.
struct SteamCard {
    Q_GADGET
    QML_VALUE_TYPE(steamCard)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(QString statusIcon MEMBER statusIcon)
    Q_PROPERTY(QString statusText MEMBER statusText)
    Q_PROPERTY(bool showButton MEMBER showButton)
    Q_PROPERTY(bool signedIn MEMBER signedIn)
    Q_PROPERTY(QString buttonText MEMBER buttonText)
    Q_PROPERTY(bool buttonEnabled MEMBER buttonEnabled)
    Q_PROPERTY(bool showSave MEMBER showSave)
    Q_PROPERTY(QString lockIcon MEMBER lockIcon)
    Q_PROPERTY(bool remember MEMBER remember)
    Q_PROPERTY(QString saveText MEMBER saveText)
    Q_PROPERTY(QString errorText MEMBER errorText)
    Q_PROPERTY(QString noticeText MEMBER noticeText)
    Q_PROPERTY(QString note MEMBER note)
public:
    QString tone;  // the status colour's slot: "textDim", "success" or "warning"
    QString statusIcon;
    QString statusText;
    bool showButton = false;  // Steam is installed
    bool signedIn = false;    // the button signs out rather than connects
    QString buttonText;
    bool buttonEnabled = true;
    bool showSave = false;
    QString lockIcon;
    bool remember = false;
    QString saveText;
    QString errorText;
    QString noticeText;
    QString note;

    static SteamCard of(const SteamCardInput& input);
    bool operator==(const SteamCard&) const = default;
};

}  // namespace quillarene

Q_DECLARE_METATYPE(quillarene::SettingsSlide)
Q_DECLARE_METATYPE(quillarene::SettingsToggle)
Q_DECLARE_METATYPE(quillarene::SteamCard)
