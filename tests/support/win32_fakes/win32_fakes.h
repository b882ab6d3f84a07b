#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/network/net_tables.h"
#include "core/pc/system_figures.h"
#include "core/platform/device_settings_win32.h"
#include "features/kiosk/screen_guard_state.h"
#include "game_share/transfer/server/file_transmit_win32.h"

namespace quillarene {

// What the Linux build links in place of the Win32 bindings: one in-memory Windows, read and
// set by the tests of the Qt-side Windows classes. reset() before each test.
struct Win32Fakes {
    // Data protection: the last call, and the answer (nothing: Windows refuses).
    struct DpapiCall {
        std::vector<unsigned char> data;
        std::vector<unsigned char> entropy;
        bool protect = false;
    };
    std::vector<DpapiCall> dpapiCalls;
    bool dpapiRefuses = false;

    // Device settings as Windows holds them, each apply with its clamp flag, and whether a
    // value of an apply is not taken (no such device, a call refused).
    DeviceValuesWin32 deviceValues;
    std::vector<std::pair<DeviceValuesWin32, bool>> deviceApplies;
    bool deviceApplyFails = false;

    // The next kernel32 figures (nothing: memory or disk unreadable).
    std::optional<SystemFigures> figures;
    int samples = 0;

    // The IP helper's answers, and the hosts pinged.
    std::optional<InterfaceCounters> counters;
    std::optional<std::string> gateway;
    std::vector<std::optional<std::uint32_t>> echoes;
    std::vector<std::string> pinged;

    // Image paths by process id, and the ids asked.
    std::map<unsigned long, std::wstring> images;
    std::vector<unsigned long> imagesAsked;
    // Process owners ("DOMAIN\\account") by id, and the ids asked.
    std::map<unsigned long, std::wstring> owners;
    std::vector<unsigned long> ownersAsked;

    // The keyboard hook: installs and removals.
    int hookStarts = 0;
    int hookStops = 0;

    // The windows whose foreground was taken, in order, and the answer.
    std::vector<WindowHandle> foregroundTaken;
    bool foregroundRefused = false;

    // The desktop: windows by class, the visible ones, and each show command.
    std::map<std::wstring, std::vector<WindowHandle>> windowsByClass;
    std::set<WindowHandle> visible;
    std::vector<std::pair<WindowHandle, int>> shows;
    std::vector<RectI> monitors{RectI{0, 0, 1920, 1080}};

    // Keys held down (virtual-key codes).
    std::set<int> keysDown;

    bool userIsAdmin = false;

    // TransmitFile: the files opened, what a start and a poll answer, the bytes a send took,
    // the wait's callback while one is registered, and the sends torn down.
    std::vector<std::wstring> transmitOpens;
    bool transmitOpens_ok = true;
    std::vector<std::pair<std::int64_t, std::uint32_t>> transmitStarts;
    FileTransmitWin32::Status transmitStart = FileTransmitWin32::Status::Done;
    std::vector<FileTransmitWin32::Status> transmitPolls;  // answered in turn, then Done
    std::uint32_t transmitBytes = 0;
    std::function<void()> transmitEnded;
    int transmitDestroyed = 0;

    // WriteFile: the descriptor and size of each write, and the Windows error each answers in
    // turn (the bytes go when none is left, or for a 0).
    std::vector<std::pair<int, long long>> diskWrites;
    std::vector<unsigned long> diskWriteErrors;

    void reset() { *this = Win32Fakes{}; }
    static Win32Fakes& state();
};

}  // namespace quillarene
