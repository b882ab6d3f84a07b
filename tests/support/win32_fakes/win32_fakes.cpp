#include "support/win32_fakes/win32_fakes.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "core/network/network_win32.h"
#include "core/pc/system_sampler_win32.h"
#include "core/platform/dpapi_win32.h"
#include "core/platform/process_image_win32.h"
#include "features/kiosk/foreground_win32.h"
#include "features/kiosk/key_guard_win32.h"
#include "features/kiosk/screen_guard_win32.h"
#include "game_share/library/windows_admin_win32.h"
#include "game_share/transfer/copier/disk/disk_write_win32.h"
#include "music/music_keys_win32.h"

namespace quillarene {

Win32Fakes& Win32Fakes::state() {
    static Win32Fakes fakes;
    return fakes;
}

namespace {
Win32Fakes& fakes() { return Win32Fakes::state(); }
}  // namespace

// Data protection: the bytes come back reversed, so a test sees they went through.
void* DpapiCallsWin32::allocate(std::size_t) { return nullptr; }
void DpapiCallsWin32::release(void*) {}
bool DpapiCallsWin32::protect(void*, void*, void*) { return false; }
bool DpapiCallsWin32::unprotect(void*, void*, void*) { return false; }
void DpapiCallsWin32::localFree(void*) {}
DpapiCallsWin32& DpapiCallsWin32::system() {
    static DpapiCallsWin32 calls;
    return calls;
}

std::optional<std::vector<unsigned char>> dpapiCryptWin32(const std::vector<unsigned char>& data,
                                                          const std::vector<unsigned char>& entropy,
                                                          bool protect, DpapiCallsWin32&) {
    fakes().dpapiCalls.push_back({data, entropy, protect});
    if (fakes().dpapiRefuses) return std::nullopt;
    return std::vector<unsigned char>(data.rbegin(), data.rend());
}

// Device settings.
bool MouseCallsWin32::systemParametersInfo(unsigned, unsigned, void*, unsigned) { return false; }
int MouseCallsWin32::systemMetric(int) { return 0; }
unsigned MouseCallsWin32::doubleClickTime() { return 0; }
MouseCallsWin32& MouseCallsWin32::system() {
    static MouseCallsWin32 calls;
    return calls;
}

DeviceValuesWin32 readDeviceValuesWin32(MouseCallsWin32&) { return fakes().deviceValues; }

bool applyDeviceValuesWin32(const DeviceValuesWin32& values, bool clampToLimits, MouseCallsWin32&) {
    fakes().deviceApplies.emplace_back(values, clampToLimits);
    return !fakes().deviceApplyFails;
}

// The system sampler.
std::optional<SystemFigures> SystemSamplerWin32::sample() {
    ++fakes().samples;
    return fakes().figures;
}

// The network.
std::optional<InterfaceCounters> interfaceCountersWin32() { return fakes().counters; }
std::optional<std::string> defaultGatewayWin32() { return fakes().gateway; }
std::optional<std::array<std::uint8_t, 4>> resolveIpv4Win32(const std::string&, unsigned) {
    return std::nullopt;
}
// The probe pings the gateway and the host each on a thread of its own.
EchoTimes pingHostWin32(const std::string& host, const Ipv4Resolver&) {
    static std::mutex pinging;
    const std::lock_guard<std::mutex> hold(pinging);
    fakes().pinged.push_back(host);
    return fakes().echoes;
}

// Process images.
std::optional<std::wstring> processImagePathWin32(unsigned long pid) {
    fakes().imagesAsked.push_back(pid);
    const auto it = fakes().images.find(pid);
    if (it == fakes().images.end()) return std::nullopt;
    return it->second;
}

std::optional<std::wstring> processOwnerWin32(unsigned long pid) {
    fakes().ownersAsked.push_back(pid);
    const auto it = fakes().owners.find(pid);
    if (it == fakes().owners.end()) return std::nullopt;
    return it->second;
}

// The keyboard hook.
bool SystemParametersWin32::systemParametersInfo(unsigned, unsigned, void*, unsigned) {
    return false;
}
SystemParametersWin32& SystemParametersWin32::system() {
    static SystemParametersWin32 calls;
    return calls;
}
KeyGuardWin32::KeyGuardWin32(unsigned rearmMs, SystemParametersWin32& calls)
    : rearmMs_(rearmMs), accessibility_(calls) {}
KeyGuardWin32::~KeyGuardWin32() { stop(); }
void KeyGuardWin32::start() {
    ++fakes().hookStarts;
    hook_ = 1;
    ++arms_;
}
void KeyGuardWin32::stop() {
    if (!hook_) return;
    ++fakes().hookStops;
    hook_ = 0;
}

// The foreground.
bool takeForegroundWin32(std::intptr_t window) {
    fakes().foregroundTaken.push_back(window);
    return !fakes().foregroundRefused;
}

// The desktop.
WindowHandle DesktopCallsWin32::findWindowAfter(const std::wstring& className, WindowHandle after) {
    const auto it = fakes().windowsByClass.find(className);
    if (it == fakes().windowsByClass.end()) return 0;
    const auto& list = it->second;
    auto at = after ? std::find(list.begin(), list.end(), after) : list.begin();
    if (after && at != list.end()) ++at;
    return at == list.end() ? 0 : *at;
}
bool DesktopCallsWin32::isVisible(WindowHandle window) { return fakes().visible.count(window); }
void DesktopCallsWin32::showWindow(WindowHandle window, int command) {
    fakes().shows.emplace_back(window, command);
    if (command == kShowHide)
        fakes().visible.erase(window);
    else
        fakes().visible.insert(window);
}
std::optional<RectI> DesktopCallsWin32::windowRect(WindowHandle) { return fakes().monitors[0]; }
std::optional<RectI> DesktopCallsWin32::monitorOf(WindowHandle) { return fakes().monitors[0]; }
std::vector<RectI> DesktopCallsWin32::monitors() { return fakes().monitors; }
void DesktopCallsWin32::setStyle(WindowHandle, std::uint32_t) {}
void DesktopCallsWin32::setPosition(WindowHandle, WindowHandle, const RectI&, std::uint32_t) {}
WindowHandle DesktopCallsWin32::createCover(std::uint32_t, std::uint32_t, const RectI&) {
    return 0;
}
void DesktopCallsWin32::destroyWindow(WindowHandle) {}

bool musicKeyDownWin32(int virtualKey) { return fakes().keysDown.count(virtualKey) > 0; }

bool userIsAdminWin32() { return fakes().userIsAdmin; }

// TransmitFile.
FileTransmitWin32::FileTransmitWin32() = default;
FileTransmitWin32::~FileTransmitWin32() { ++fakes().transmitDestroyed; }
bool FileTransmitWin32::open(const std::wstring& path) {
    fakes().transmitOpens.push_back(path);
    return fakes().transmitOpens_ok;
}
FileTransmitWin32::Status FileTransmitWin32::start(std::uintptr_t, std::int64_t offset,
                                                   std::uint32_t length) {
    fakes().transmitStarts.emplace_back(offset, length);
    pending_ = fakes().transmitStart == Status::Pending;
    sent_ = fakes().transmitStart == Status::Done ? fakes().transmitBytes : 0;
    return fakes().transmitStart;
}
FileTransmitWin32::Status FileTransmitWin32::poll() {
    if (!pending_) return Status::Failed;
    Status status = Status::Done;
    if (!fakes().transmitPolls.empty()) {
        status = fakes().transmitPolls.front();
        fakes().transmitPolls.erase(fakes().transmitPolls.begin());
    }
    if (status != Status::Pending) pending_ = false;
    sent_ = status == Status::Done ? fakes().transmitBytes : 0;
    return status;
}
bool FileTransmitWin32::whenEnded(std::function<void()> callback) {
    if (!pending_) return false;
    fakes().transmitEnded = std::move(callback);
    return true;
}

unsigned long writeAllWin32(int descriptor, const char* data, long long size) {
    fakes().diskWrites.emplace_back(descriptor, size);
    if (!fakes().diskWriteErrors.empty()) {
        const unsigned long error = fakes().diskWriteErrors.front();
        fakes().diskWriteErrors.erase(fakes().diskWriteErrors.begin());
        if (error != 0) return error;
    }
    while (size > 0) {
        const ssize_t n = ::write(descriptor, data, size_t(size));
        if (n <= 0) return 29;  // ERROR_WRITE_FAULT
        data += n;
        size -= n;
    }
    return 0;
}

}  // namespace quillarene
