#include "support/shell_window.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

#include <QQuickWindow>
#include <QTest>

#include "base/preferences.h"
#include "features/shell/agent_app.h"
#include "qml/qml_engine.h"
#include "support/signin_rig.h"

namespace quillarene::test {

std::unique_ptr<QObject> createShellWindow(QQmlEngine& engine, AgentApp* app, QSize size,
                                           const QString& sceneName) {
    useQmlModule(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    required property AgentApp app
    color: "black"
    AgentShell {
        anchors.fill: parent
        app: root.app
    }
})",
                      QUrl(QStringLiteral("qrc:/gallery/%1.qml").arg(sceneName)));
    if (!component.isReady()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    QVariantMap properties{{QStringLiteral("app"), QVariant::fromValue(app)}};
    if (!size.isEmpty()) {
        properties.insert(QStringLiteral("width"), size.width());
        properties.insert(QStringLiteral("height"), size.height());
    }
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    if (!root) ADD_FAILURE() << component.errorString().toStdString();
    return root;
}

std::unique_ptr<AgentApp> appOver(SigninRig& rig) {
    return std::make_unique<AgentApp>(std::make_unique<MemoryPreferences>(), nullptr,
                                      std::make_unique<ConfigStore>(rig.dir.filePath("agent.json")),
                                      std::move(rig.controller), nullptr, true);
}

void showActive(QQuickWindow* window) {
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

}  // namespace quillarene::test
