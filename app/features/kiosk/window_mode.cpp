/*
 * Turns the agent's state into a named window mode and brings the window and the guards into it.
 * refresh is the way in: it ignores an unchanged mode, marks a change as pending while a sequence
 * runs, and otherwise calls apply. apply stops both timers, sets the key guard and starts runStep,
 * which works through the mode's steps. finish then configures the screen guard, starts the timers
 * the mode needs, emits applied and takes up a pending change.
 */
#include "features/kiosk/window_mode.h"

#include <QPointer>

#include "core/controller/controller.h"
#include "features/kiosk/window_manager.h"
#include "music/agent_music.h"

namespace quillarene {
namespace {

constexpr qint64 kGuardTickMs = 1000;
constexpr qint64 kRefocusMs = 2000;

using K = WindowStep::Kind;

WindowStep step(K kind, bool on = false) { return WindowStep{kind, on, {}}; }
WindowStep sizeStep(int width, int height) { return WindowStep{K::size, false, {width, height}}; }

// The order matters. Leaving full screen restores the earlier geometry, so it must precede the
// size; resizing is allowed first to lift the limits of an earlier compact mode, then forbidden to
// pin the new size. Aligning needs the final width: 360 on a 1920 wide screen puts the left edge
// 780 in.
QList<WindowStep> compactSteps(QSize size, bool skipTaskbar) {
    return {step(K::fullScreen, false),
            step(K::resizable, true),
            sizeStep(size.width(), size.height()),
            step(K::resizable, false),
            step(K::alwaysOnTop, true),
            step(K::skipTaskbar, skipTaskbar),
            step(K::alignTopCentre),
            step(K::show)};
}

}  // namespace

// The first match wins: developer mode beats every view, and in the active view an open panel
// beats playing music, so both together give "chipd". Setup and Locked share the last line, where
// only pairing decides.
QString windowModeFor(bool developer, AgentView view, bool configured, bool musicPanelOpen,
                      bool musicActive) {
    if (developer) return QStringLiteral("dev");
    switch (view) {
        case AgentView::Home:
            return QStringLiteral("home");
        case AgentView::Active:
            if (musicPanelOpen) return QStringLiteral("chipd");
            if (musicActive) return QStringLiteral("chipm");
            return QStringLiteral("chip");
        case AgentView::Admin:
            return QStringLiteral("admin");
        case AgentView::Setup:
        case AgentView::Locked:
            break;
    }
    return configured ? QStringLiteral("lock") : QStringLiteral("windowed");
}

// A mode added here also needs a branch in finish; otherwise its guard tick runs with whatever
// switches the screen guard had before.
bool isGuardedMode(const QString& mode) {
    return mode == u"lock" || mode == u"home" || mode == u"chip" || mode == u"chipm" ||
           mode == u"chipd";
}

QList<WindowStep> windowStepsFor(const QString& mode) {
    if (mode == u"lock")
        return {step(K::resizable, true),
                step(K::skipTaskbar, true),
                step(K::alwaysOnTop, true),
                step(K::fullScreen, true),
                step(K::show),
                step(K::focus)};
    // Unlike the lock, home is not kept on top, so windows of other programs can come in front of
    // it.
    if (mode == u"home")
        return {step(K::cancelRefocus),
                step(K::alwaysOnTop, false),
                step(K::skipTaskbar, true),
                step(K::resizable, true),
                step(K::fullScreen, true),
                step(K::show),
                step(K::focus)};
    if (mode == u"chip") return compactSteps({360, 110}, true);
    if (mode == u"chipm") return compactSteps({440, 196}, true);
    if (mode == u"chipd") return compactSteps({640, 760}, true);
    if (mode == u"admin") return compactSteps({340, 70}, false);
    if (mode == u"windowed")
        return {step(K::fullScreen, false),
                step(K::alwaysOnTop, false),
                step(K::skipTaskbar, false),
                step(K::resizable, true),
                sizeStep(1100, 720),
                step(K::centre),
                step(K::show)};
    // "dev" and unknown names have no steps: the window keeps its shape and apply reaches finish
    // within the same call.
    return {};
}

// The mode getter holds references to the controller and the music service, so both must outlive
// the driver. In developer mode the guards passed in are not kept. The first sequence starts
// inside the constructor; for "dev" it also ends there, so applied is emitted before anyone can
// connect to it.
WindowModeDriver::WindowModeDriver(AgentController& controller, bool developer,
                                   std::unique_ptr<KeyGuard> keyGuard, AgentMusic& music,
                                   std::unique_ptr<ScreenGuard> screenGuard, WindowManager* windows,
                                   Clock& clock, QObject* parent)
    : QObject(parent),
      modeFor_([&controller, &music, developer] {
          return windowModeFor(developer, controller.view(), controller.isConfigured(),
                               music.panelOpen(), music.isActive());
      }),
      keyGuard_(developer ? nullptr : std::move(keyGuard)),
      screenGuard_(developer ? nullptr : std::move(screenGuard)),
      windows_(windows),
      clock_(clock) {
    connect(&controller, &AgentController::viewChanged, this, &WindowModeDriver::refresh);
    connect(&controller, &AgentController::configChanged, this, &WindowModeDriver::refresh);
    connect(&music, &AgentMusic::changed, this, &WindowModeDriver::refresh);
    connect(&music, &AgentMusic::panelOpenChanged, this, &WindowModeDriver::refresh);
    refresh();
}

// modeFor is called during construction and must therefore hold a callable.
WindowModeDriver::WindowModeDriver(ModeGetter modeFor, std::unique_ptr<KeyGuard> keyGuard,
                                   std::unique_ptr<ScreenGuard> screenGuard, WindowManager* windows,
                                   Clock& clock, QObject* parent)
    : QObject(parent),
      modeFor_(std::move(modeFor)),
      keyGuard_(std::move(keyGuard)),
      screenGuard_(std::move(screenGuard)),
      windows_(windows),
      clock_(clock) {
    refresh();
}

WindowModeDriver::~WindowModeDriver() = default;

void WindowModeDriver::refresh() {
    const QString mode = modeFor();
    // hasMode_ is false until the first apply, so the first mode goes through whatever lastMode_
    // holds.
    if (hasMode_ && mode == lastMode_) return;
    if (applying_) {
        // Only the fact of a change is kept; finish asks for the mode again. If lock turns to home
        // and back while the lock sequence runs, that later refresh finds nothing to do.
        pending_ = true;
        return;
    }
    apply(mode);
}

void WindowModeDriver::apply(const QString& mode) {
    // Counted as applied before any step, so a mode whose steps fail is not retried.
    applying_ = true;
    hasMode_ = true;
    lastMode_ = mode;
    stopRefocus();
    // No guard pass while the steps run: it would refit the window by the old mode's switches,
    // a shrinking chip over the whole monitor with the home launcher's fill, and nothing in
    // chip mode fits it back. The new mode's switches and its tick come after the steps.
    stopGuardTick();
    const bool guarded = isGuardedMode(mode);
    // Between two guarded modes the guard stays on, so the taskbars are not shown in between;
    // finish only changes its switches.
    if (!guarded && screenGuard_) screenGuard_->disable();
    if (keyGuard_) {
        if (guarded)
            keyGuard_->start();
        else
            keyGuard_->stop();
    }
    // Replaced only here, and refresh never calls apply while applying_ is set, so the index in
    // runStep keeps fitting this list.
    steps_ = windowStepsFor(mode);
    runStep(mode, 0);
}

// Each step gets an event-loop turn of its own, so the window system sees one change at a
// time and notifications that come meanwhile find the sequence running.
void WindowModeDriver::runStep(const QString& mode, int index) {
    if (index >= steps_.size()) {
        finish(mode);
        return;
    }
    runSafely(steps_.at(index));
    // The mode is captured by value, because the caller's string may be gone when the next turn
    // comes.
    clock_.callLater(0, this, [this, mode, index] { runStep(mode, index + 1); });
}

void WindowModeDriver::finish(const QString& mode) {
    // Errors end here so that applying_ is still cleared below; were it left set, later changes
    // would only be marked as pending.
    try {
        if (mode == u"lock") {
            refocusTimer_ = clock_.createTimer();
            connect(refocusTimer_.get(), &Timer::timeout, this, &WindowModeDriver::refocusTick);
            refocusTimer_->start(kRefocusMs);
            if (screenGuard_) screenGuard_->configure(true, true, true);
        } else if (mode == u"home") {
            if (screenGuard_) screenGuard_->configure(false, true, false);
        } else if (mode == u"chip" || mode == u"chipm" || mode == u"chipd") {
            // With neither covers nor fill, a pass in the chip modes only keeps the taskbars
            // hidden.
            if (screenGuard_) screenGuard_->configure(false, false, true);
        }
        if (isGuardedMode(mode)) startGuardTick();
    } catch (...) {
    }
    // Cleared before the signal, so a listener may call refresh and start the next sequence
    // itself.
    applying_ = false;
    emit applied(mode);
    if (pending_) {
        // Reset before refresh, since the sequence started there may set it again.
        pending_ = false;
        refresh();
    }
}

// A step that throws is dropped and the sequence goes on with the next one.
void WindowModeDriver::runSafely(const WindowStep& s) {
    try {
        // Handled ahead of the null check, because stopping the timer needs no window manager.
        if (s.kind == K::cancelRefocus) {
            stopRefocus();
            return;
        }
        if (!windows_) return;
        switch (s.kind) {
            case K::cancelRefocus:
                break;
            case K::fullScreen:
                windows_->setFullScreen(s.on);
                break;
            case K::resizable:
                windows_->setResizable(s.on);
                break;
            case K::size:
                windows_->setSize(s.size);
                break;
            case K::centre:
                windows_->centre();
                break;
            case K::alignTopCentre:
                windows_->alignTopCentre();
                break;
            case K::alwaysOnTop:
                windows_->setAlwaysOnTop(s.on);
                break;
            case K::skipTaskbar:
                windows_->setSkipTaskbar(s.on);
                break;
            case K::show:
                windows_->show();
                break;
            case K::focus:
                windows_->focus();
                break;
        }
    } catch (...) {
    }
}

// Runs every 2 seconds in lock mode and does nothing while the window has the focus. Otherwise it
// sets the on-top flag again before asking for the focus.
void WindowModeDriver::refocusTick() {
    if (!windows_) return;
    try {
        if (windows_->hasFocus()) return;
        windows_->setAlwaysOnTop(true);
        windows_->focus();
    } catch (...) {
    }
}

void WindowModeDriver::startGuardTick() {
    if (guardTick_) return;
    guardTick_ = clock_.createTimer();
    connect(guardTick_.get(), &Timer::timeout, this, [this] {
        // The timer also runs where there is no screen guard. A failing pass is swallowed, and the
        // next tick a second later tries again.
        if (!screenGuard_) return;
        try {
            screenGuard_->tick();
        } catch (...) {
        }
    });
    guardTick_->start(kGuardTickMs);
}

void WindowModeDriver::stopGuardTick() {
    if (!guardTick_) return;
    guardTick_->stop();
    // The empty pointer is what guardTickRunning reports and what lets startGuardTick create a new
    // timer.
    guardTick_.reset();
}

// Does nothing without a timer, so both apply and the cancelRefocus step may call it in the same
// mode change.
void WindowModeDriver::stopRefocus() {
    if (!refocusTimer_) return;
    refocusTimer_->stop();
    refocusTimer_.reset();
}

}  // namespace quillarene
