#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

#include "base/clock.h"
#include "core/areas/agent_view.h"
#include "features/kiosk/kiosk_guards.h"

namespace quillarene {

class AgentController;
class AgentMusic;
class WindowManager;

// The mode rule: developer, then the view, the music state and whether the PC is paired.
QString windowModeFor(bool developer, AgentView view, bool configured, bool musicPanelOpen,
                      bool musicActive);
// "lock", "home" and the three chip modes.
bool isGuardedMode(const QString& mode);

// One window-manager step of a mode's sequence.
struct WindowStep {
    enum class Kind {
        cancelRefocus,
        fullScreen,
        resizable,
        size,
        centre,
        alignTopCentre,
        alwaysOnTop,
        skipTaskbar,
        show,
        focus
    };
    Kind kind;
    bool on = false;
    QSize size;
    bool operator==(const WindowStep&) const = default;
};
QList<WindowStep> windowStepsFor(const QString& mode);

// Gives the one top-level window the shape and the kiosk guards of the current mode. Each
// mode change runs the mode's steps in order, one per event-loop turn; changes that come
// while a sequence runs are folded into one further sequence for the newest mode.
class WindowModeDriver : public QObject {
    Q_OBJECT
public:
    using ModeGetter = std::function<QString()>;

    // Watches the controller and the music service; the guards are null in developer mode
    // and where the platform has none.
    WindowModeDriver(AgentController& controller, bool developer,
                     std::unique_ptr<KeyGuard> keyGuard, AgentMusic& music,
                     std::unique_ptr<ScreenGuard> screenGuard, WindowManager* windows, Clock& clock,
                     QObject* parent = nullptr);
    // Over any mode source; the owner calls refresh when the source changes.
    WindowModeDriver(ModeGetter modeFor, std::unique_ptr<KeyGuard> keyGuard,
                     std::unique_ptr<ScreenGuard> screenGuard, WindowManager* windows, Clock& clock,
                     QObject* parent = nullptr);
    ~WindowModeDriver() override;

    QString modeFor() const { return modeFor_(); }
    void refresh();
    const QString& lastMode() const { return lastMode_; }
    bool applying() const { return applying_; }
    bool refocusRunning() const { return refocusTimer_ != nullptr; }
    bool guardTickRunning() const { return guardTick_ != nullptr; }

signals:
    // A sequence has run all its steps.
    void applied(const QString& mode);

private:
    void apply(const QString& mode);
    void runStep(const QString& mode, int index);
    void finish(const QString& mode);
    void runSafely(const WindowStep& step);
    void refocusTick();
    void startGuardTick();
    void stopGuardTick();
    void stopRefocus();

    ModeGetter modeFor_;
    std::unique_ptr<KeyGuard> keyGuard_;
    std::unique_ptr<ScreenGuard> screenGuard_;
    WindowManager* windows_;
    Clock& clock_;
    std::unique_ptr<Timer> guardTick_;
    std::unique_ptr<Timer> refocusTimer_;
    QList<WindowStep> steps_;
    QString lastMode_;
    bool hasMode_ = false;
    bool applying_ = false;
    bool pending_ = false;
};

}  // namespace quillarene
