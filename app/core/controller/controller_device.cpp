// The controller's device settings: the session's snapshot and the settings screen's changes.
#include <QPointer>

#include "core/controller/controller.h"
#include "core/platform/device_settings.h"

namespace quillarene {

// Holds two copies of the PC's device settings: one read at session start, to be put back when the
// session ends, and the current one that follows reads and changes. Reads answer through a
// callback, which checks that the controller still exists and leaves both copies alone when
// nothing came back. A change updates the current copy and signals it before the device call goes
// out.
void AgentController::takeSessionSnapshot() {
    QPointer<AgentController> self(this);
    deviceSettings_.read(this, [self](std::optional<DeviceSnapshot> snapshot) {
        if (!self || !snapshot) return;
        self->sessionSnapshot_ = std::make_unique<DeviceSnapshot>(*snapshot);
        *self->deviceSnapshot_ = *snapshot;
        emit self->deviceChanged();
    });
}

// Moving the snapshot out empties the member, so a second call restores nothing until
// takeSessionSnapshot has stored a new one.
void AgentController::restoreSessionSnapshot() {
    const std::unique_ptr<DeviceSnapshot> snapshot = std::move(sessionSnapshot_);
    if (snapshot && !snapshot->isEmpty()) deviceSettings_.restore(*snapshot, this, {});
}

void AgentController::applyDeviceSettings(const DeviceSnapshot& snapshot) {
    *deviceSnapshot_ = snapshot.overlay(*deviceSnapshot_);
    emit deviceChanged();
    deviceSettings_.apply(snapshot, this, {});
}

void AgentController::resetMouse() {
    DeviceSnapshot mouse;
    mouse.mouseSpeed = 10;
    mouse.mouseAcceleration = true;
    mouse.swapButtons = false;
    mouse.doubleClickMs = 500;
    applyDeviceSettings(mouse);
}

void AgentController::refreshDeviceSettings() {
    QPointer<AgentController> self(this);
    deviceSettings_.read(this, [self](std::optional<DeviceSnapshot> snapshot) {
        if (!self || !snapshot) return;
        *self->deviceSnapshot_ = *snapshot;
        emit self->deviceChanged();
    });
}

}  // namespace quillarene
