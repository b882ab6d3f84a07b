#pragma once

#include "core/platform/device_settings.h"

namespace quillarene {

// The PC's speaker, microphone and mouse through Core Audio and SystemParametersInfoW. Holds
// no state: each read and apply opens the endpoints again. The Windows calls run synchronously
// on the calling thread; the answer comes from the event loop.
class WindowsDeviceSettings final : public DeviceSettings {
public:
    void read(QObject* context, std::function<void(std::optional<DeviceSnapshot>)> done) override;
    void apply(const DeviceSnapshot& snapshot, QObject* context,
               std::function<void(bool ok)> done) override;
    void restore(const DeviceSnapshot& snapshot, QObject* context,
                 std::function<void(bool ok)> done) override;

private:
    static void set(const DeviceSnapshot& snapshot, bool clampToLimits, QObject* context,
                    std::function<void(bool ok)> done);
};

}  // namespace quillarene
