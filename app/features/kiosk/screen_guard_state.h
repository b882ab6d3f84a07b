#pragma once

// The screen guard's passes over an abstract desktop: free of Windows and Qt, so the same
// bookkeeping runs against user32 on Windows and against an injected desktop in tests.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillarene {

// The four values of a Windows RECT, in screen pixels.
struct RectI {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    bool operator==(const RectI&) const = default;
};

using WindowHandle = std::intptr_t;

inline constexpr std::uint32_t kCoverExStyle = 0x08000088;  // TOPMOST, TOOLWINDOW, NOACTIVATE
inline constexpr std::uint32_t kCoverStyle = 0x90000004;    // POPUP, VISIBLE, SS_BLACKRECT
inline constexpr std::uint32_t kFillStyle = 0x90000000;     // POPUP, VISIBLE
inline constexpr std::uint32_t kFillPosFlags = 0x60;        // FRAMECHANGED, SHOWWINDOW
inline constexpr WindowHandle kInsertTopmost = -1;          // HWND_TOPMOST
inline constexpr WindowHandle kInsertTop = 0;               // HWND_TOP
inline constexpr int kShowHide = 0;                         // SW_HIDE
inline constexpr int kShowNoActivate = 8;                   // SW_SHOWNA
inline constexpr int kTaskbarsPerClass = 16;
inline constexpr std::int64_t kFillSlack = 2;

// The desktop calls one pass needs; every answer may fail.
class DesktopCalls {
public:
    virtual ~DesktopCalls() = default;
    // FindWindowExW(no parent, after, className, no title).
    virtual WindowHandle findWindowAfter(const std::wstring& className, WindowHandle after) = 0;
    virtual bool isVisible(WindowHandle window) = 0;
    virtual void showWindow(WindowHandle window, int command) = 0;
    virtual std::optional<RectI> windowRect(WindowHandle window) = 0;
    // The whole rectangle (not the work area) of the monitor nearest to the window.
    virtual std::optional<RectI> monitorOf(WindowHandle window) = 0;
    // Every monitor in enumeration order; monitors that cannot be read are left out.
    virtual std::vector<RectI> monitors() = 0;
    virtual void setStyle(WindowHandle window, std::uint32_t style) = 0;
    virtual void setPosition(WindowHandle window, WindowHandle insertAfter, const RectI& rect,
                             std::uint32_t flags) = 0;
    // A "STATIC" window with these styles over rect; 0 when it cannot be made.
    virtual WindowHandle createCover(std::uint32_t exStyle, std::uint32_t style,
                                     const RectI& rect) = 0;
    virtual void destroyWindow(WindowHandle window) = 0;
};

// True when some edge of the window lies more than 2 px inside the monitor.
bool needsRefit(const RectI& window, const RectI& monitor);

class ScreenGuardState {
public:
    // ownWindow: the agent's own top-level window, handed in by its owner. Finding it by
    // class and title or as the active window could pick (and refit) one of its dialogs.
    ScreenGuardState(DesktopCalls& desktop, WindowHandle ownWindow);

    void configure(bool coverOthers, bool fillOwn, bool topmost);
    void tick();
    void disable();

    bool enabled() const { return enabled_; }
    // Monitor rectangle to cover window, in the order they were made.
    const std::vector<std::pair<RectI, WindowHandle>>& covers() const { return covers_; }
    std::vector<WindowHandle> taskbars();

private:
    WindowHandle ownWindow();
    void hideTaskbars();
    void showTaskbars();
    void keepFilling();
    void coverOthers();
    void destroyCovers();

    DesktopCalls& desktop_;
    WindowHandle own_;
    bool enabled_ = false;
    bool fill_ = false;
    bool topmost_ = false;
    bool cover_ = false;
    std::vector<std::pair<RectI, WindowHandle>> covers_;
};

}  // namespace quillarene
