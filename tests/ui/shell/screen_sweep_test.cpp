// The shell's sweep of the QML engine's garbage after a screen is torn down.
#include <gtest/gtest.h>

#include <QPointer>
#include <utility>
#include <vector>

#include "features/shell/screen_sweep.h"
#include "support/wait.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

// Screens shown in turn by a loader; after each replaced screen is gone, one sweep.
TEST(ScreenSweep, SweepsOnceAfterEachReplacedScreenIsDestroyed) {
    test::Scene scene(R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 200; height: 100
    property int view: 0
    Loader {
        id: loader
        objectName: "loader"
        anchors.fill: parent
        sourceComponent: view === 1 ? one : view === 2 ? two : null
    }
    Component { id: one; Rectangle { color: "red"; Text { text: "one" } } }
    Component { id: two; Rectangle { color: "blue"; Text { text: "two" } } }
    ScreenSweep { objectName: "sweep"; screen: loader.item }
}
)",
                      100);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QObject* sweepObject = scene.root->findChild<QObject*>(QStringLiteral("sweep"));
    auto* sweep = qobject_cast<ScreenSweep*>(sweepObject);
    ASSERT_TRUE(sweep);
    // view shown, then the sweeps counted so far: the first screen replaces nothing.
    const std::vector<std::pair<int, int>> steps = {{1, 0}, {2, 1}, {1, 2}, {0, 3}, {2, 3}};
    for (const auto& [view, sweeps] : steps) {
        QPointer<QQuickItem> before = sweep->screen();
        const bool replaces = before != nullptr;
        scene.root->setProperty("view", view);
        EXPECT_TRUE(test::waitUntil([&] { return sweep->sweeps() == sweeps; }, 2000))
            << "view " << view << ": " << sweep->sweeps() << " sweeps";
        test::spinFor(50);
        EXPECT_EQ(sweep->sweeps(), sweeps) << "view " << view;
        // The old screen is gone by the time of its sweep.
        if (replaces) EXPECT_TRUE(before.isNull()) << "view " << view;
    }
}

}  // namespace
}  // namespace quillarene
