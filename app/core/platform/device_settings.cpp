#include "core/platform/device_settings.h"

#include <QPointer>
#include <QTimer>

#include "base/platform.h"
#include "core/platform/windows_device_settings.h"

namespace quillarene {

bool DeviceSnapshot::isEmpty() const { return *this == DeviceSnapshot{}; }

DeviceSnapshot DeviceSnapshot::overlay(const DeviceSnapshot& o) const {
    DeviceSnapshot r = *this;
    if (!r.speakerVolume) r.speakerVolume = o.speakerVolume;
    if (!r.speakerMuted) r.speakerMuted = o.speakerMuted;
    if (!r.micVolume) r.micVolume = o.micVolume;
    if (!r.micMuted) r.micMuted = o.micMuted;
    if (!r.mouseSpeed) r.mouseSpeed = o.mouseSpeed;
    if (!r.mouseAcceleration) r.mouseAcceleration = o.mouseAcceleration;
    if (!r.swapButtons) r.swapButtons = o.swapButtons;
    if (!r.doubleClickMs) r.doubleClickMs = o.doubleClickMs;
    return r;
}

std::unique_ptr<DeviceSettings> makeDeviceSettings(bool developer) {
    if constexpr (kWindowsBuild) {
        if (!developer) return std::make_unique<WindowsDeviceSettings>();
    }
    return std::make_unique<MemoryDeviceSettings>();
}

MemoryDeviceSettings::MemoryDeviceSettings(DeviceSnapshot initial) : current_(initial) {}

DeviceSnapshot MemoryDeviceSettings::developerDefaults() {
    return DeviceSnapshot{0.6, false, 0.8, false, 10, true, false, 500};
}

void MemoryDeviceSettings::read(QObject* context,
                                std::function<void(std::optional<DeviceSnapshot>)> done) {
    QTimer::singleShot(0, context, [this, done = std::move(done)] { done(current_); });
}

void MemoryDeviceSettings::apply(const DeviceSnapshot& snapshot, QObject* context,
                                 std::function<void(bool)> done) {
    current_ = snapshot.overlay(current_);
    QTimer::singleShot(0, context, [done = std::move(done)] {
        if (done) done(true);
    });
}

}  // namespace quillarene
