#pragma once

#include <memory>
#include <optional>

namespace quillarene {

// Speaker, microphone and mouse values as Windows holds them; nullopt: not read, or to stay.
struct DeviceValuesWin32 {
    std::optional<double> speakerVolume;  // 0..1
    std::optional<bool> speakerMuted;
    std::optional<double> micVolume;  // 0..1
    std::optional<bool> micMuted;
    std::optional<int> mouseSpeed;  // 1..20
    std::optional<bool> mouseAcceleration;
    std::optional<bool> swapButtons;
    std::optional<int> doubleClickMs;
};

// The user32 calls behind the mouse values, so tests can record what would be set (under
// wine the setters do not stick). Every SystemParametersInfoW call passes the flags 0: changes
// hold for the running Windows session only, neither written to the profile nor broadcast.
class MouseCallsWin32 {
public:
    virtual ~MouseCallsWin32() = default;
    virtual bool systemParametersInfo(unsigned action, unsigned param, void* pv, unsigned flags);
    virtual int systemMetric(int index);
    virtual unsigned doubleClickTime();

    // The real user32 calls.
    static MouseCallsWin32& system();
};

// IAudioEndpointVolume of one default endpoint (data flow 0 the speaker, 1 the microphone).
// It lives within one operation: nothing is kept between reads and applies.
class EndpointVolumeWin32 {
public:
    // Nothing when Windows has no such endpoint or COM refuses a step; whatever was acquired on
    // the way is released.
    static std::unique_ptr<EndpointVolumeWin32> open(int dataFlow);
    ~EndpointVolumeWin32();
    EndpointVolumeWin32(const EndpointVolumeWin32&) = delete;
    EndpointVolumeWin32& operator=(const EndpointVolumeWin32&) = delete;

    std::optional<double> volume() const;  // clamped to 0..1
    std::optional<bool> muted() const;
    // Whether Windows took the value.
    bool setVolume(double volume);  // clamped to 0..1
    bool setMuted(bool muted);

private:
    explicit EndpointVolumeWin32(void* endpoint) : endpoint_(endpoint) {}
    void* endpoint_;  // IAudioEndpointVolume*
};

// Whether the environment variable exists, whatever its value (an empty one counts).
bool environmentVariableExistsWin32(const wchar_t* name);

// The values Windows holds now. DS_SKIP_COM leaves the four audio values out and DS_SKIP_SPI
// the four mouse values, whenever either variable exists.
DeviceValuesWin32 readDeviceValuesWin32(MouseCallsWin32& mouse = MouseCallsWin32::system());

// Sets every present value, in the order speaker, microphone, speed, acceleration, buttons,
// double-click time. With clampToLimits the speed is held to 1..20 and the double-click time
// to 200..900 ms (what a customer may choose); without, they go back exactly as given (a
// snapshot read at a session's start being put back). False when any present value was not
// set (no such audio device, a call Windows refused); the others are set all the same.
bool applyDeviceValuesWin32(const DeviceValuesWin32& values, bool clampToLimits,
                            MouseCallsWin32& mouse = MouseCallsWin32::system());

}  // namespace quillarene
