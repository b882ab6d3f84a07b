/*
 * Turns device and Steam readings into rows ready to draw, and turns the customer's edit of a row
 * back into a change. Nothing here keeps state: one direction maps a whole snapshot to icons,
 * texts and thumb positions, the other answers with a snapshot in which just the touched fields
 * are set. The two directions meet in the string keys, so a key given to a row when it is built
 * has to be the same one that the change functions compare against.
 */
#include "features/settings/settings_rows.h"

#include <algorithm>
#include <cmath>

#include "base/digits.h"
#include "features/settings/settings_texts.h"

namespace quillarene {
namespace {

// These limits serve both drawing and writing, so the thumb's ends and the clamping of a change
// stay in step.
constexpr double kSpeedMin = 1, kSpeedMax = 20;
constexpr double kDoubleClickMin = 200, kDoubleClickMax = 900, kDoubleClickStep = 50;

// Takes a fraction and rounds to the nearest whole percent: 0.456 becomes 45.6 and is shown as 46.
QString percentText(double fraction) {
    return faDigits(qint64(std::lround(fraction * 100))) + texts::settingsPercent;
}

// Callers build the shown text even for an absent value, from a default of 0; it is dropped here
// in favour of the missing text, so that 0 never reaches the page as a reading.
SettingsSlide slide(const QString& key, const QString& icon, const QString& title,
                    std::optional<double> value, const QString& shown, double from, double to,
                    double step, const QString& missing) {
    SettingsSlide s;
    s.key = key;
    s.icon = icon;
    s.title = title;
    s.present = value.has_value();
    s.valueText = value ? shown : missing;
    s.position = value ? std::clamp(*value, from, to) : from;
    s.from = from;
    s.to = to;
    s.step = step;
    return s;
}

SettingsToggle toggle(const QString& key, const QString& title, const QString& subtitle,
                      std::optional<bool> value) {
    return {key, title, subtitle, value.has_value(), value.value_or(false)};
}

QString volumeIcon(const DeviceSnapshot& s) {
    if (s.speakerMuted.value_or(false)) return QStringLiteral("volume_off");
    if (!s.speakerVolume) return QStringLiteral("volume_up");
    if (*s.speakerVolume <= 0) return QStringLiteral("volume_off");
    return *s.speakerVolume < 0.4 ? QStringLiteral("volume_down") : QStringLiteral("volume_up");
}

}  // namespace

DeviceRows DeviceRows::of(const DeviceSnapshot& s) {
    DeviceRows r;
    const double volume = s.speakerVolume.value_or(0);
    r.volume = slide(QStringLiteral("vol-slider"), volumeIcon(s), texts::settingsVolume,
                     s.speakerVolume, percentText(volume), 0, 1, 0, texts::settingsNoSoundCard);
    const double mic = s.micVolume.value_or(0);
    r.mic = slide(QStringLiteral("mic-slider"),
                  s.micMuted.value_or(false) ? QStringLiteral("mic_off") : QStringLiteral("mic"),
                  texts::settingsMic, s.micVolume, percentText(mic), 0, 1, 0, texts::settingsNoMic);
    const int speed = s.mouseSpeed.value_or(0);
    // The optional is rebuilt from the snapshot because speed already has 0 in place of an unread
    // setting; passing speed alone would make the row look present.
    r.speed = slide(QStringLiteral("mouse-speed"), QStringLiteral("speed"), texts::settingsSpeed,
                    s.mouseSpeed ? std::optional<double>(speed) : std::nullopt,
                    faDigits(speed) + texts::settingsSpeedOf + faDigits(int(kSpeedMax)), kSpeedMin,
                    kSpeedMax, 1, texts::settingsNotRead);
    // With 1000 ms held by the system, the text says 1000 while the thumb stops at 900.
    const int ms = s.doubleClickMs.value_or(0);
    // A time Windows holds outside the range is named as it is; only the thumb is held.
    r.doubleClick =
        slide(QStringLiteral("dbl-slider"), QStringLiteral("touch_app"), texts::settingsDoubleClick,
              s.doubleClickMs ? std::optional<double>(ms) : std::nullopt,
              faDigits(ms) + texts::settingsMilliseconds, kDoubleClickMin, kDoubleClickMax,
              kDoubleClickStep, texts::settingsNotRead);
    r.mute = toggle(QStringLiteral("mute-switch"), texts::settingsMute, texts::settingsMuteHint,
                    s.speakerMuted);
    r.micMute = toggle(QStringLiteral("mic-mute-switch"), texts::settingsMicMute,
                       texts::settingsMicMuteHint, s.micMuted);
    r.accel = toggle(QStringLiteral("accel-switch"), texts::settingsAccel, texts::settingsAccelHint,
                     s.mouseAcceleration);
    r.swap = toggle(QStringLiteral("swap-switch"), texts::settingsSwap, texts::settingsSwapHint,
                    s.swapButtons);
    return r;
}

std::optional<DeviceSnapshot> slideChange(const QString& key, double value) {
    // A field left unset means "don't touch this setting", so each branch fills in no more than
    // its own row needs.
    DeviceSnapshot d;
    if (key == QLatin1String("vol-slider")) {
        d.speakerVolume = std::clamp(value, 0.0, 1.0);
        // Sliding up unmutes in the same change; sliding to 0 leaves the mute as it is.
        if (*d.speakerVolume > 0) d.speakerMuted = false;
    } else if (key == QLatin1String("mic-slider")) {
        d.micVolume = std::clamp(value, 0.0, 1.0);
    } else if (key == QLatin1String("mouse-speed")) {
        // Clamped first and rounded after; as both limits are whole numbers, rounding can't leave
        // the range. 12.5 gives 13.
        d.mouseSpeed = int(std::lround(std::clamp(value, kSpeedMin, kSpeedMax)));
    } else if (key == QLatin1String("dbl-slider")) {
        // Steps are counted from the minimum, not from 0. For 430: 430 - 200 = 230, 230 / 50 =
        // 4.6, rounded to 5 steps, which gives 200 + 5 * 50 = 450.
        const double steps =
            std::round((std::clamp(value, kDoubleClickMin, kDoubleClickMax) - kDoubleClickMin) /
                       kDoubleClickStep);
        d.doubleClickMs = int(kDoubleClickMin + steps * kDoubleClickStep);
    } else {
        return std::nullopt;
    }
    return d;
}

// A switch changes its own field alone: unmuting here leaves the volume as it is, even at 0,
// whereas the volume slider also touches the mute.
std::optional<DeviceSnapshot> toggleChange(const QString& key, bool value) {
    DeviceSnapshot d;
    if (key == QLatin1String("mute-switch"))
        d.speakerMuted = value;
    else if (key == QLatin1String("mic-mute-switch"))
        d.micMuted = value;
    else if (key == QLatin1String("accel-switch"))
        d.mouseAcceleration = value;
    else if (key == QLatin1String("swap-switch"))
        d.swapButtons = value;
    else
        return std::nullopt;
    return d;
}

SteamCard SteamCard::of(const SteamCardInput& in) {
    SteamCard c;
    const SteamStatus& st = in.status;
    // Installation is tested first, so a missing Steam decides the status line whatever the other
    // flags say.
    if (!st.installed) {
        c.tone = QStringLiteral("textDim");
        c.statusIcon = QStringLiteral("block");
        c.statusText = texts::steamNotInstalled;
    } else if (st.signedIn) {
        c.tone = QStringLiteral("success");
        c.statusIcon = QStringLiteral("check_circle");
        // A sign-in without a known account name still gets a full sentence, through the general
        // wording.
        c.statusText = texts::steamSignedInAs + st.account.value_or(texts::steamSomeAccount);
    } else {
        c.tone = QStringLiteral("warning");
        c.statusIcon = QStringLiteral("info");
        c.statusText = st.running ? texts::steamRunningSignedOut : texts::steamNotSignedIn;
    }
    c.showButton = st.installed;
    c.signedIn = st.signedIn;
    // The button's text is also worked out when Steam is not installed; showButton is what hides
    // it then.
    c.buttonText = st.signedIn  ? texts::steamSignOut
                   : st.running ? texts::steamShow
                                : texts::steamOpenAndSignIn;
    c.buttonEnabled = !in.busy;
    c.showSave = in.hasKey;
    c.lockIcon = in.savedHere ? QStringLiteral("lock") : QStringLiteral("lock_open");
    c.remember = in.remember;
    // The strongest fact wins: a cloud copy, then a copy on this PC, then the mere wish to save. A
    // copy that exists is therefore still named after remember is turned off.
    c.saveText = in.savedInCloud ? texts::steamSavedInCloud
                 : in.savedHere  ? texts::steamSavedHere
                 : in.remember   ? texts::steamWillSave
                                 : texts::steamSaveOff;
    // An absent error or notice becomes an empty string, so the page can't tell it from an empty
    // message.
    c.errorText = in.error.value_or(QString());
    c.noticeText = in.notice.value_or(QString());
    c.note = in.hasKey ? texts::steamNoteWithKey : texts::steamNoteWithoutKey;
    return c;
}

}  // namespace quillarene
