#include "splash_win32.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>

namespace quillarene {

namespace {

constexpr const wchar_t* kPreparingLine = L"در حال آماده\u200Cسازی…";

struct SplashState {
    std::mutex mutex;
    HWND window = nullptr;
    HANDLE ready = nullptr;
    DWORD startTick = 0;
    HINSTANCE instance = nullptr;
    // Set by CloseSplash even before the window exists, so a late window never stays up.
    bool closeRequested = false;
    SplashSeams seams;
};

// Never destroyed: the detached splash threads may still run while the process ends.
SplashState& splashState() {
    static SplashState* state = new SplashState;
    return *state;
}

bool environmentExists(const wchar_t* name) {
    wchar_t buffer[1];
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1);
    return length != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

std::wstring utf8ToWide(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), result.data(),
                        size);
    return result;
}

HINSTANCE splashInstance() {
    SplashState& state = splashState();
    std::lock_guard lock(state.mutex);
    return state.instance != nullptr ? state.instance : GetModuleHandleW(nullptr);
}

LRESULT CALLBACK SplashWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            HDC memory = CreateCompatibleDC(dc);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
            HGDIOBJ old = SelectObject(memory, bitmap);
            PaintSplash(memory, client);
            BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            if (GetTickCount() - splashState().startTick <= kSplashLimitMs)
                InvalidateRect(window, nullptr, FALSE);
            else
                DestroyWindow(window);
            return 0;
        case kSplashCloseMessage:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            KillTimer(window, kSplashTimerId);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

void SplashThreadMain() {
    SplashState& state = splashState();
    SplashSeams seams;
    HINSTANCE instance;
    HANDLE ready;
    {
        std::lock_guard lock(state.mutex);
        seams = state.seams;
        instance = state.instance;
        ready = state.ready;
    }
    if (seams.beforeWindow) seams.beforeWindow();

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = SplashWndProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kSplashClassName;
    RegisterClassW(&windowClass);
    HWND window =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kSplashClassName,
                        kHostWindowTitle, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                        GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
    bool closeNow = false;
    {
        std::lock_guard lock(state.mutex);
        state.window = window;
        closeNow = window != nullptr && state.closeRequested;
    }
    if (closeNow) {
        // The first frame came first: the main window is already up, so never cover it.
        DestroyWindow(window);
    } else if (window != nullptr) {
        ShowWindow(window, SW_SHOWNOACTIVATE);
        UpdateWindow(window);
        SetTimer(window, kSplashTimerId, kSplashFrameMs, nullptr);
    }
    if (ready != nullptr) SetEvent(ready);
    if (window != nullptr && !closeNow) {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    {
        std::lock_guard lock(state.mutex);
        state.window = nullptr;
    }
    if (seams.threadEnded) seams.threadEnded();
}

}  // namespace

bool ShouldShowSplash(const wchar_t* commandLine) {
    if (commandLine != nullptr && std::wcsstr(commandLine, L"--dev") != nullptr)
        return environmentExists(L"QUILLARENE_FORCE_SPLASH");
    if (HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kHostInstanceMutexName)) {
        CloseHandle(mutex);
        return false;
    }
    const std::wstring onlyUser = ReadOnlyUser();
    if (onlyUser.empty()) return true;
    wchar_t user[256];
    DWORD size = 256;
    if (!GetUserNameW(user, &size)) return true;
    const std::wstring name(user);
    if (name.size() != onlyUser.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::towlower(name[i]) != std::towlower(onlyUser[i])) return false;
    return true;
}

std::wstring ReadOnlyUser() {
    wchar_t folder[260];
    const DWORD length = GetEnvironmentVariableW(L"ProgramData", folder, 260);
    if (length == 0 || length > 259) return {};
    const std::wstring path = std::wstring(folder, length) + L"\\Quillarene Agent\\agent.json";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);

    const size_t key = bytes.find("\"onlyUser\"");
    if (key == std::string::npos) return {};
    const size_t colon = bytes.find(':', key + 10);
    if (colon == std::string::npos) return {};
    size_t open = colon + 1;
    while (open < bytes.size() && (bytes[open] == ' ' || bytes[open] == '\t' ||
                                   bytes[open] == '\r' || bytes[open] == '\n'))
        ++open;
    if (open >= bytes.size() || bytes[open] != '"') return {};
    const size_t close = bytes.find('"', open + 1);
    if (close == std::string::npos) return {};
    return utf8ToWide(bytes.substr(open + 1, close - open - 1));
}

std::optional<DWORD> SplashHoldMs(const wchar_t* value) {
    if (value == nullptr) return std::nullopt;
    const size_t length = std::wcslen(value);
    if (length < 1 || length > 15) return std::nullopt;
    unsigned long long number = 0;
    size_t i = 0;
    for (; i < length && value[i] >= L'0' && value[i] <= L'9'; ++i)
        number = number * 10 + static_cast<unsigned>(value[i] - L'0');
    if (i == 0 || number < 1) return std::nullopt;
    // Sleep's INFINITE is one past the longest hold; the 120 s limit ends the splash anyway.
    return static_cast<DWORD>(std::min<unsigned long long>(number, INFINITE - 1));
}

void StartSplash(HINSTANCE instance) {
    SplashState& state = splashState();
    HANDLE ready;
    {
        std::lock_guard lock(state.mutex);
        if (state.window != nullptr || state.ready != nullptr) return;
        state.instance = instance;
        state.startTick = GetTickCount();
        state.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ready = state.ready;
    }
    std::thread(SplashThreadMain).detach();
    if (ready != nullptr) WaitForSingleObject(ready, kSplashStartWaitMs);
}

void CloseSplash() {
    SplashState& state = splashState();
    HWND window;
    {
        std::lock_guard lock(state.mutex);
        state.closeRequested = true;
        window = state.window;
    }
    if (window == nullptr) return;
    wchar_t hold[16];
    const DWORD length = GetEnvironmentVariableW(L"QUILLARENE_SPLASH_HOLD_MS", hold, 16);
    const std::optional<DWORD> ms = length >= 1 && length <= 15 ? SplashHoldMs(hold) : std::nullopt;
    if (ms) {
        std::thread([window, delay = *ms] {
            Sleep(delay);
            PostMessageW(window, kSplashCloseMessage, 0, 0);
        }).detach();
    } else {
        PostMessageW(window, kSplashCloseMessage, 0, 0);
    }
}

void PaintSplash(HDC dc, const RECT& rect) {
    PaintSplash(dc, rect, GetTickCount() - splashState().startTick);
}

void PaintSplash(HDC dc, const RECT& rect, DWORD elapsedMs) {
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    const int cx = width / 2;
    const int cy = height / 2;

    TRIVERTEX vertices[2] = {{0, 0, 0x0700, 0x0400, 0x0F00, 0},
                             {width, height, 0x1B00, 0x0C00, 0x3F00, 0}};
    GRADIENT_RECT gradient{0, 1};
    GradientFill(dc, vertices, 2, &gradient, 1, GRADIENT_FILL_RECT_V);

    if (HICON icon = static_cast<HICON>(
            LoadImageW(splashInstance(), MAKEINTRESOURCEW(kHostIconId), IMAGE_ICON, 128, 128, 0))) {
        DrawIconEx(dc, cx - 64, cy - 150, icon, 128, 128, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
    }

    SetBkMode(dc, TRANSPARENT);
    HFONT title = CreateFontW(-44, 0, 0, 0, 600, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY,
                              0, L"Segoe UI");
    HFONT line = CreateFontW(-22, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY,
                             0, L"Segoe UI");
    HGDIOBJ oldFont = SelectObject(dc, title);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT titleRect{cx - 400, cy - 4, cx + 400, cy + 56};
    DrawTextW(dc, L"Quillarene", -1, &titleRect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SelectObject(dc, line);
    SetTextColor(dc, RGB(201, 184, 240));
    RECT lineRect{cx - 400, cy + 58, cx + 400, cy + 98};
    DrawTextW(dc, kPreparingLine, -1, &lineRect,
              DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_RTLREADING);
    SelectObject(dc, oldFont);
    DeleteObject(title);
    DeleteObject(line);

    const unsigned step = (elapsedMs / 85) % 12;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (unsigned i = 0; i < 12; ++i) {
        const unsigned behind = (step - i + 12) % 12;
        const double o = std::clamp(1.0 - behind / 12.0, 0.0, 1.0);
        const COLORREF colour = RGB(static_cast<int>(42 + 126 * o), static_cast<int>(24 + 61 * o),
                                    static_cast<int>(85 + 162 * o));
        const double angle = 2 * std::numbers::pi * i / 12 - std::numbers::pi / 2;
        const int x = cx + static_cast<int>(24 * std::cos(angle));
        const int y = cy + 150 + static_cast<int>(24 * std::sin(angle));
        const int r = behind == 0 ? 6 : 4;
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Ellipse(dc, x - r, y - r, x + r, y + r);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
    SelectObject(dc, oldPen);
}

void SetSplashSeams(SplashSeams seams) {
    SplashState& state = splashState();
    std::lock_guard lock(state.mutex);
    state.seams = std::move(seams);
}

}  // namespace quillarene
