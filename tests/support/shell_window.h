#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

class QQmlEngine;

namespace quillarene {
class AgentApp;
}

namespace quillarene::test {

// The whole shell over app, in a black top-level window of the given size (an empty size leaves
// the window's own). Nothing when the component fails; its errors go to the test's output.
std::unique_ptr<QObject> createShellWindow(QQmlEngine& engine, AgentApp* app, QSize size,
                                           const QString& sceneName);

}  // namespace quillarene::test
