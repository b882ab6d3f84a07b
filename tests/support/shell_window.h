#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace quillarene {
class AgentApp;
}

namespace quillarene::test {
class SigninRig;
}

namespace quillarene::test {

// The whole shell over app, in a black top-level window of the given size (an empty size leaves
// the window's own). Nothing when the component fails; its errors go to the test's output.
std::unique_ptr<QObject> createShellWindow(QQmlEngine& engine, AgentApp* app, QSize size,
                                           const QString& sceneName);

// The whole agent over a started rig's controller, which it takes over; the rig keeps the
// clock, the hub and the cloud.
std::unique_ptr<AgentApp> appOver(SigninRig& rig);

// Shows the window and waits until it is exposed and has the keys (a fatal failure if not).
void showActive(QQuickWindow* window);

}  // namespace quillarene::test
