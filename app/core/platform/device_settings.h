#pragma once

#include <QObject>
#include <functional>
#include <memory>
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
    std::optional<bool> swapButtons;
    std::optional<int> doubleClickMs;

    bool isEmpty() const;
    // This snapshot laid over other: each field this one has, else other's.
    DeviceSnapshot overlay(const DeviceSnapshot& other) const;
    bool operator==(const DeviceSnapshot&) const = default;
};

class DeviceSettings {
public:
    virtual ~DeviceSettings() = default;
    virtual void read(QObject* context,
                      std::function<void(std::optional<DeviceSnapshot>)> done) = 0;
    // A customer's change: values beyond what the settings screen offers are held to it.
    virtual void apply(const DeviceSnapshot& snapshot, QObject* context,
                       std::function<void(bool ok)> done) = 0;
    // Puts back a snapshot that was read (at a session's start) exactly as it was read: a
    // double-click time the cafe set outside the customer's range comes back unchanged.
    virtual void restore(const DeviceSnapshot& snapshot, QObject* context,
                         std::function<void(bool ok)> done) {
        apply(snapshot, context, std::move(done));
    }
};

// The PC's own settings on Windows outside developer mode, else settings in memory (with the
// developer defaults), so that nothing on the PC changes.
std::unique_ptr<DeviceSettings> makeDeviceSettings(bool developer);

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
