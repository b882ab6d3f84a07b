/*
 * Carries device settings between DeviceSnapshot and the plain struct the Win32 functions use. The
 * Windows work is finished before read, apply or restore returns, but the answer is posted to the
 * event loop, so done never runs inside the call. The posted call is bound to context and is
 * dropped if context is destroyed first.
 */
#include "core/platform/windows_device_settings.h"

#include <QTimer>

#include "core/platform/device_settings_win32.h"

namespace quillarene {
namespace {

// The fields are filled by position here and in valuesOf, so their order must follow both structs;
// two swapped fields of the same type would still compile.
DeviceSnapshot snapshotOf(const DeviceValuesWin32& v) {
    return DeviceSnapshot{v.speakerVolume, v.speakerMuted,      v.micVolume,   v.micMuted,
                          v.mouseSpeed,    v.mouseAcceleration, v.swapButtons, v.doubleClickMs};
}

DeviceValuesWin32 valuesOf(const DeviceSnapshot& s) {
    return DeviceValuesWin32{s.speakerVolume, s.speakerMuted,      s.micVolume,   s.micMuted,
                             s.mouseSpeed,    s.mouseAcceleration, s.swapButtons, s.doubleClickMs};
}

}  // namespace

void WindowsDeviceSettings::read(QObject* context,
                                 std::function<void(std::optional<DeviceSnapshot>)> done) {
    const DeviceSnapshot snapshot = snapshotOf(readDeviceValuesWin32());
    // The snapshot is captured by value because the local one is gone when the timer fires.
    QTimer::singleShot(0, context, [snapshot, done = std::move(done)] {
        if (done) done(snapshot);
    });
}

void WindowsDeviceSettings::apply(const DeviceSnapshot& snapshot, QObject* context,
                                  std::function<void(bool)> done) {
    set(snapshot, true, context, std::move(done));
}

void WindowsDeviceSettings::restore(const DeviceSnapshot& snapshot, QObject* context,
                                    std::function<void(bool)> done) {
    set(snapshot, false, context, std::move(done));
}

// Shared path of apply and restore, which differ only in clampToLimits: apply passes true and
// restore passes false.
void WindowsDeviceSettings::set(const DeviceSnapshot& snapshot, bool clampToLimits,
                                QObject* context, std::function<void(bool)> done) {
    const bool ok = applyDeviceValuesWin32(valuesOf(snapshot), clampToLimits);
    QTimer::singleShot(0, context, [ok, done = std::move(done)] {
        if (done) done(ok);
    });
}

}  // namespace quillarene
