/*
 * Keeps the desktop in kiosk shape by repeated passes. configure stores the switches and runs a
 * pass at once, and tick repeats it: visible taskbars are hidden whatever the switches say, then
 * the own window is refitted and other monitors are covered as switched. A pass reads the desktop
 * afresh and changes only what has drifted; covers_ is what it remembers of its own windows.
 * disable ends the passes, removes the covers and shows the taskbars.
 */
#include "features/kiosk/screen_guard_state.h"

#include <algorithm>

namespace quillarene {

// An edge beyond the monitor counts as filling. On a monitor from 0 to 1920, a right edge of 1918
// still passes and 1917 asks for a refit.
bool needsRefit(const RectI& window, const RectI& monitor) {
    return window.left > monitor.left + kFillSlack || window.top > monitor.top + kFillSlack ||
           window.right < monitor.right - kFillSlack || window.bottom < monitor.bottom - kFillSlack;
}

ScreenGuardState::ScreenGuardState(DesktopCalls& desktop, WindowHandle ownWindow)
    : desktop_(desktop), own_(ownWindow) {}

void ScreenGuardState::configure(bool coverOthers, bool fillOwn, bool topmost) {
    enabled_ = true;
    cover_ = coverOthers;
    fill_ = fillOwn;
    topmost_ = topmost;
    tick();
}

void ScreenGuardState::tick() {
    if (!enabled_) return;
    hideTaskbars();
    if (fill_) keepFilling();
    if (cover_)
        coverOthers();
    else if (!covers_.empty())
        destroyCovers();
}

void ScreenGuardState::disable() {
    // Cleared first, so a later tick stays idle even if removing a cover fails.
    enabled_ = false;
    destroyCovers();
    showTaskbars();
}

std::vector<WindowHandle> ScreenGuardState::taskbars() {
    std::vector<WindowHandle> found;
    for (const wchar_t* cls : {L"Shell_TrayWnd", L"Shell_SecondaryTrayWnd"}) {
        WindowHandle w = desktop_.findWindowAfter(cls, 0);
        // Each hit is the starting point of the next search. The cap ends the walk even if the
        // answers never come to 0.
        for (int taken = 0; w != 0 && taken < kTaskbarsPerClass; ++taken) {
            found.push_back(w);
            w = desktop_.findWindowAfter(cls, w);
        }
    }
    return found;
}

void ScreenGuardState::hideTaskbars() {
    for (WindowHandle w : taskbars())
        if (desktop_.isVisible(w)) desktop_.showWindow(w, kShowHide);
}

// The taskbars are looked up anew, not remembered from hiding, so one created since then is shown
// as well.
void ScreenGuardState::showTaskbars() {
    for (WindowHandle w : taskbars())
        if (!desktop_.isVisible(w)) desktop_.showWindow(w, kShowNoActivate);
}

// A hidden own window (not shown yet, or minimised away) is left alone until it is back.
WindowHandle ScreenGuardState::ownWindow() {
    if (own_ != 0 && desktop_.isVisible(own_)) return own_;
    return 0;
}

void ScreenGuardState::keepFilling() {
    const WindowHandle own = ownWindow();
    if (own == 0) return;
    const std::optional<RectI> window = desktop_.windowRect(own);
    const std::optional<RectI> monitor = desktop_.monitorOf(own);
    if (!window || !monitor || !needsRefit(*window, *monitor)) return;
    // The style goes first: the frame-changed flag of the positioning call makes the new style
    // take effect.
    desktop_.setStyle(own, kFillStyle);
    desktop_.setPosition(own, topmost_ ? kInsertTopmost : kInsertTop, *monitor, kFillPosFlags);
}

void ScreenGuardState::coverOthers() {
    const WindowHandle own = ownWindow();
    if (own == 0) return;
    const std::optional<RectI> ownMonitor = desktop_.monitorOf(own);
    // Without a known own monitor the existing covers stay as they are, since none can be judged
    // stale.
    if (!ownMonitor) return;
    std::vector<RectI> targets;
    // Monitors are told apart by rectangle alone, so two mirrored ones with equal rectangles share
    // one cover, and a monitor that changes resolution loses its old cover and gets a new one.
    for (const RectI& m : desktop_.monitors())
        if (!(m == *ownMonitor) && std::find(targets.begin(), targets.end(), m) == targets.end())
            targets.push_back(m);

    for (auto it = covers_.begin(); it != covers_.end();) {
        if (std::find(targets.begin(), targets.end(), it->first) == targets.end()) {
            const WindowHandle gone = it->second;
            it = covers_.erase(it);
            desktop_.destroyWindow(gone);
        } else {
            ++it;
        }
    }
    for (const RectI& t : targets) {
        const bool covered = std::any_of(covers_.begin(), covers_.end(),
                                         [&](const auto& c) { return c.first == t; });
        if (covered) continue;
        const WindowHandle w = desktop_.createCover(kCoverExStyle, kCoverStyle, t);
        // A cover that could not be made is not recorded, so the next pass tries again.
        if (w != 0) covers_.emplace_back(t, w);
    }
}

void ScreenGuardState::destroyCovers() {
    // Emptied first: a failing destroy never leaves a handle behind to be destroyed twice.
    const auto covers = std::move(covers_);
    covers_.clear();
    for (const auto& c : covers) desktop_.destroyWindow(c.second);
}

}  // namespace quillarene
