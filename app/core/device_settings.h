#pragma once

#include <QObject>
#include <functional>
#include <optional>

namespace quillarene {

// Speaker, microphone and mouse settings; an absent field is not read or not to be changed.
struct DeviceSnapshot {
    std::optional<double> speakerVolume;  // 0..1
    std::optional<bool> speakerMuted;
    std::optional<double> micVolume;  // 0..1
    std::optional<bool> micMuted;
    std::optional<int> mouseSpeed;  // 1..20
    std::optional<bool> mouseAcceleration;
    std::optional<bool> mouseSwapButtons;
    std::optional<int> doubleClickMs;

    bool isEmpty() const;
    // This snapshot with every field that other has replaced by other's.
    DeviceSnapshot overlay(const DeviceSnapshot& other) const;
    bool operator==(const DeviceSnapshot&) const = default;
};

class DeviceSettings {
public:
    virtual ~DeviceSettings() = default;
    virtual void read(QObject* context,
                      std::function<void(std::optional<DeviceSnapshot>)> done) = 0;
    virtual void apply(const DeviceSnapshot& snapshot, QObject* context,
                       std::function<void(bool ok)> done) = 0;
};

// Developer mode and tests: settings that live in memory.
class MemoryDeviceSettings final : public DeviceSettings {
public:
    explicit MemoryDeviceSettings(DeviceSnapshot initial = developerDefaults());
    void read(QObject* context, std::function<void(std::optional<DeviceSnapshot>)> done) override;
    void apply(const DeviceSnapshot& snapshot, QObject* context,
               std::function<void(bool ok)> done) override;
    const DeviceSnapshot& current() const { return current_; }
    static DeviceSnapshot developerDefaults();

private:
    DeviceSnapshot current_;
};

}  // namespace quillarene
