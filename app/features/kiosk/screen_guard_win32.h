#pragma once

#include "features/kiosk/screen_guard_state.h"

namespace quillarene {

// The screen guard's desktop over user32. monitors() is virtual like the rest, so tests can
// lay out monitors that the machine does not have.
class DesktopCallsWin32 : public DesktopCalls {
public:
    WindowHandle findWindowAfter(const std::wstring& className, WindowHandle after) override;
    bool isVisible(WindowHandle window) override;
    void showWindow(WindowHandle window, int command) override;
    std::optional<RectI> windowRect(WindowHandle window) override;
    std::optional<RectI> monitorOf(WindowHandle window) override;
    std::vector<RectI> monitors() override;
    void setStyle(WindowHandle window, std::uint32_t style) override;
    void setPosition(WindowHandle window, WindowHandle insertAfter, const RectI& rect,
                     std::uint32_t flags) override;
    WindowHandle createCover(std::uint32_t exStyle, std::uint32_t style,
                             const RectI& rect) override;
    void destroyWindow(WindowHandle window) override;
};

}  // namespace quillarene
