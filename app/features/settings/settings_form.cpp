/*
 * Backs the settings page: device rows and a Steam card rebuilt from the controller, plus a small
 * mouse test pad. Edits go to the controller and are followed by refresh, which emits changed if
 * the rows or the card differ. Steam actions pass through a link of callbacks, any of which may be
 * empty and is then skipped.
 */
#include "features/settings/settings_form.h"

#include <QMetaMethod>

#include "base/digits.h"
#include "features/settings/settings_texts.h"

namespace quillarene {

SettingsForm::SettingsForm(QObject* parent)
    : QObject(parent), rows_(DeviceRows::of({})), steam_(SteamCard::of({})) {}

void SettingsForm::setController(AgentController* controller) {
    if (controller_ == controller) return;
    if (controller_) disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_) {
        // The page rebuilds on every notification the controller gives, whatever it names.
        const QMetaObject& meta = AgentController::staticMetaObject;
        // The slot is looked up by its text signature at run time, so renaming refresh would not
        // fail the build but would break these connections.
        const int slot = metaObject()->indexOfSlot("refresh()");
        // Starting at methodOffset leaves out signals inherited from the base class, such as
        // destroyed; signals with parameters are skipped too.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Signal &&
                meta.method(i).parameterCount() == 0)
                QMetaObject::connect(controller_, i, this, slot);
        // The link follows the controller until setSteamLink supplies one; after that, changing
        // the controller leaves it alone.
        if (ownLink_) steamLink_ = steamCardLinkOf(*controller_);
    } else if (ownLink_) {
        steamLink_ = {};
    }
    emit controllerChanged();
    opened();
}

void SettingsForm::setSteamLink(SteamCardLink link) {
    steamLink_ = std::move(link);
    ownLink_ = false;
    refresh();
}

void SettingsForm::opened() {
    // Fresh values are requested before the rows are rebuilt; results that come later show up
    // through the controller's signals.
    if (controller_) controller_->refreshDeviceSettings();
    if (steamLink_.refreshStatus) steamLink_.refreshStatus();
    refresh();
}

void SettingsForm::refresh() {
    DeviceRows rows =
        DeviceRows::of(controller_ ? controller_->deviceSnapshot() : DeviceSnapshot{});
    SteamCard steam = SteamCard::of(steamLink_.read ? steamLink_.read() : SteamCardInput{});
    if (rows == rows_ && steam == steam_) return;
    rows_ = std::move(rows);
    steam_ = std::move(steam);
    emit changed();
}

void SettingsForm::slide(const QString& key, double value) {
    const auto change = slideChange(key, value);
    // A key or value that yields no change is ignored, as is an edit without a controller.
    if (!controller_ || !change) return;
    controller_->applyDeviceSettings(*change);
    refresh();
}

void SettingsForm::toggle(const QString& key, bool value) {
    const auto change = toggleChange(key, value);
    if (!controller_ || !change) return;
    controller_->applyDeviceSettings(*change);
    refresh();
}

void SettingsForm::resetMouse() {
    if (!controller_) return;
    controller_->resetMouse();
    refresh();
}

void SettingsForm::connectSteam() {
    if (steamLink_.connect) steamLink_.connect();
}
void SettingsForm::disconnectSteam() {
    if (steamLink_.disconnect) steamLink_.disconnect();
}
void SettingsForm::setSteamRemember(bool on) {
    if (steamLink_.setRemember) steamLink_.setRemember(on);
}
void SettingsForm::forgetSteamEverywhere() {
    if (steamLink_.forgetEverywhere) steamLink_.forgetEverywhere();
}

void SettingsForm::padPressed(int buttons) {
    // Keeps the left and right bits alone: left plus middle, 1 | 4 = 5, becomes 1, so pressing the
    // middle button in addition emits nothing.
    const int held = buttons & (Qt::LeftButton | Qt::RightButton);
    if (held == padButtons_) return;
    padButtons_ = held;
    emit padChanged();
}

void SettingsForm::padDoubleTapped() {
    ++padCount_;
    emit padChanged();
}

void SettingsForm::resetPad() {
    // An untouched pad returns early and emits no signal.
    if (padButtons_ == 0 && padCount_ == 0) return;
    padButtons_ = 0;
    padCount_ = 0;
    emit padChanged();
}

QString SettingsForm::padMiddle() const {
    // Shows the idle text until the first double tap, then the count in Persian digits.
    return padCount_ == 0 ? texts::settingsPadIdle : texts::settingsPadCount + faDigits(padCount_);
}

}  // namespace quillarene
