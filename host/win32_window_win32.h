#pragma once

#include <windows.h>

#include <functional>

namespace quillarene {

// The host's top-level window class, private to the host.
inline constexpr const wchar_t* kHostWindowClassName = L"QuillareneAgentHostWindow";

// The DPI of a monitor (96 = 100 %); the engine answers it in the host.
using MonitorDpi = std::function<UINT(HMONITOR)>;
// Sets the title bar's immersive dark mode (DWM attribute 20).
using DarkModeSetter = std::function<void(HWND, BOOL)>;

DarkModeSetter SystemDarkModeSetter();

// Reads "AppsUseLightTheme" and sets the dark title bar from it; leaves it alone when unread.
void ApplySystemTheme(HWND window, const DarkModeSetter& setDarkMode = SystemDarkModeSetter());

class Win32Window {
public:
    explicit Win32Window(MonitorDpi monitorDpi,
                         DarkModeSetter setDarkMode = SystemDarkModeSetter());
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;
    virtual ~Win32Window();

    // Title, origin and size in logical units, scaled by the DPI of the origin's monitor.
    bool Create(const wchar_t* title, int x, int y, int width, int height);
    // Shows the window normally; true when it was visible before.
    bool Show();
    void Destroy();
    void EmbedContent(HWND child);
    RECT ClientArea() const;
    void SetQuitOnClose(bool quitOnClose);

    HWND handle() const { return window_; }
    HWND child() const { return child_; }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Whether the window class is registered now (process-wide).
    static bool ClassRegistered();

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool OnCreated();
    virtual void OnDestroyed();

private:
    bool quitOnClose_ = false;
    HWND window_ = nullptr;
    HWND child_ = nullptr;
    MonitorDpi monitorDpi_;
    DarkModeSetter setDarkMode_;
};

}  // namespace quillarene
