#include "core/platform/device_settings_win32.h"

#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <cstdint>

namespace quillarene {
namespace {

constexpr GUID kMMDeviceEnumeratorClass = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr GUID kMMDeviceEnumeratorInterface = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
constexpr GUID kAudioEndpointVolumeInterface = {
    0x5CDF2C82, 0x841E, 0x4546, {0x97, 0x22, 0x0C, 0xF7, 0x40, 0x78, 0x22, 0x9A}};
constexpr DWORD kClsctxAll = 23;
constexpr ERole kConsoleRole = static_cast<ERole>(0);

constexpr unsigned kGetMouse = 3;
constexpr unsigned kSetMouse = 4;
constexpr unsigned kSetDoubleClickTime = 32;
constexpr unsigned kSetMouseButtonSwap = 33;
constexpr unsigned kGetMouseSpeed = 112;
constexpr unsigned kSetMouseSpeed = 113;
constexpr int kSwapButtonMetric = 23;

template <typename T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

IAudioEndpointVolume* endpointOf(void* p) { return static_cast<IAudioEndpointVolume*>(p); }

void readEndpoint(int dataFlow, std::optional<double>& volume, std::optional<bool>& muted) {
    const auto endpoint = EndpointVolumeWin32::open(dataFlow);
    if (!endpoint) return;
    volume = endpoint->volume();
    muted = endpoint->muted();
}

bool applyEndpoint(int dataFlow, const std::optional<double>& volume,
                   const std::optional<bool>& muted) {
    if (!volume && !muted) return true;
    const auto endpoint = EndpointVolumeWin32::open(dataFlow);
    if (!endpoint) return false;  // no such device: nothing to set
    bool ok = true;
    if (volume && !endpoint->setVolume(*volume)) ok = false;
    if (muted && !endpoint->setMuted(*muted)) ok = false;
    return ok;
}

}  // namespace

bool MouseCallsWin32::systemParametersInfo(unsigned action, unsigned param, void* pv,
                                           unsigned flags) {
    return SystemParametersInfoW(action, param, pv, flags) != FALSE;
}

int MouseCallsWin32::systemMetric(int index) { return GetSystemMetrics(index); }

unsigned MouseCallsWin32::doubleClickTime() { return GetDoubleClickTime(); }

MouseCallsWin32& MouseCallsWin32::system() {
    static MouseCallsWin32 calls;
    return calls;
}

std::unique_ptr<EndpointVolumeWin32> EndpointVolumeWin32::open(int dataFlow) {
    // The thread may already be initialised (in another mode): either way COM is usable.
    CoInitializeEx(nullptr, 0);
    IMMDeviceEnumerator* enumerator = nullptr;
    if (FAILED(CoCreateInstance(kMMDeviceEnumeratorClass, nullptr, kClsctxAll,
                                kMMDeviceEnumeratorInterface,
                                reinterpret_cast<void**>(&enumerator))) ||
        !enumerator)
        return nullptr;
    IMMDevice* device = nullptr;
    IAudioEndpointVolume* volume = nullptr;
    if (enumerator->GetDefaultAudioEndpoint(static_cast<EDataFlow>(dataFlow), kConsoleRole,
                                            &device) == S_OK &&
        device) {
        if (device->Activate(kAudioEndpointVolumeInterface, kClsctxAll, nullptr,
                             reinterpret_cast<void**>(&volume)) != S_OK)
            release(volume);
    }
    release(device);
    release(enumerator);
    if (!volume) return nullptr;
    return std::unique_ptr<EndpointVolumeWin32>(new EndpointVolumeWin32(volume));
}

EndpointVolumeWin32::~EndpointVolumeWin32() { endpointOf(endpoint_)->Release(); }

std::optional<double> EndpointVolumeWin32::volume() const {
    float level = 0;
    if (FAILED(endpointOf(endpoint_)->GetMasterVolumeLevelScalar(&level))) return std::nullopt;
    return std::clamp(static_cast<double>(level), 0.0, 1.0);
}

std::optional<bool> EndpointVolumeWin32::muted() const {
    BOOL muted = FALSE;
    if (FAILED(endpointOf(endpoint_)->GetMute(&muted))) return std::nullopt;
    return muted != FALSE;
}

bool EndpointVolumeWin32::setVolume(double volume) {
    return SUCCEEDED(endpointOf(endpoint_)->SetMasterVolumeLevelScalar(
        static_cast<float>(std::clamp(volume, 0.0, 1.0)), nullptr));
}

bool EndpointVolumeWin32::setMuted(bool muted) {
    return SUCCEEDED(endpointOf(endpoint_)->SetMute(muted ? TRUE : FALSE, nullptr));
}

bool environmentVariableExistsWin32(const wchar_t* name) {
    SetLastError(ERROR_SUCCESS);
    // An existing variable needs at least its terminator, even when empty.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    return size > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

DeviceValuesWin32 readDeviceValuesWin32(MouseCallsWin32& mouse) {
    DeviceValuesWin32 v;
    if (!environmentVariableExistsWin32(L"DS_SKIP_COM")) {
        readEndpoint(0, v.speakerVolume, v.speakerMuted);
        readEndpoint(1, v.micVolume, v.micMuted);
    }
    if (!environmentVariableExistsWin32(L"DS_SKIP_SPI")) {
        int speed = 0;
        if (mouse.systemParametersInfo(kGetMouseSpeed, 0, &speed, 0)) v.mouseSpeed = speed;
        int triple[3] = {0, 0, 0};
        if (mouse.systemParametersInfo(kGetMouse, 0, triple, 0))
            v.mouseAcceleration = triple[2] != 0;
        v.swapButtons = mouse.systemMetric(kSwapButtonMetric) != 0;
        v.doubleClickMs = static_cast<int>(mouse.doubleClickTime());
    }
    return v;
}

bool applyDeviceValuesWin32(const DeviceValuesWin32& v, bool clampToLimits,
                            MouseCallsWin32& mouse) {
    bool ok = true;
    // Every present value is tried; one that Windows does not take fails the whole.
    const auto took = [&ok](bool done) {
        if (!done) ok = false;
    };
    took(applyEndpoint(0, v.speakerVolume, v.speakerMuted));
    took(applyEndpoint(1, v.micVolume, v.micMuted));
    if (v.mouseSpeed) {
        const int speed = clampToLimits ? std::clamp(*v.mouseSpeed, 1, 20) : *v.mouseSpeed;
        // The speed travels in place of the pointer.
        took(mouse.systemParametersInfo(
            kSetMouseSpeed, 0, reinterpret_cast<void*>(static_cast<std::intptr_t>(speed)), 0));
    }
    if (v.mouseAcceleration) {
        int triple[3] = {0, 0, 0};
        // Without the thresholds read first nothing is written.
        const bool read = mouse.systemParametersInfo(kGetMouse, 0, triple, 0);
        took(read);
        if (read) {
            const bool on = *v.mouseAcceleration;
            triple[0] = on ? 6 : 0;
            triple[1] = on ? 10 : 0;
            triple[2] = on ? 1 : 0;
            took(mouse.systemParametersInfo(kSetMouse, 0, triple, 0));
        }
    }
    if (v.swapButtons)
        took(mouse.systemParametersInfo(kSetMouseButtonSwap, *v.swapButtons ? 1 : 0, nullptr, 0));
    if (v.doubleClickMs) {
        const int ms = clampToLimits ? std::clamp(*v.doubleClickMs, 200, 900) : *v.doubleClickMs;
        took(mouse.systemParametersInfo(kSetDoubleClickTime, static_cast<unsigned>(std::max(ms, 0)),
                                        nullptr, 0));
    }
    return ok;
}

}  // namespace quillarene
