// The in-session window's content: the chip alone, the chip with the compact island in the
// 440 x 196 box, the panel in the 640 x 760 box; leaving the session closes the panel.
#include <QJsonDocument>
#include <QTemporaryDir>

#include "base/preferences.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "lan/models.h"
#include "music/agent_music.h"
#include "support/fake_clock.h"
#include "support/paired_agent.h"
#include "support/scripted_player.h"
#include "support/wait.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

using test::Scene;

// Both properties are null while the scene loads, and SetUp fills them in afterwards, so
// ActiveView's bindings run once without a controller or music. Mirroring is set on the window and
// inherited, which lays the view out right to left.
const QByteArray kActiveScene = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    id: root
    property AgentController controller: null
    property AgentMusic music: null
    width: 440
    height: 196
    color: Theme.background
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    ActiveView {
        objectName: "active"
        anchors.fill: parent
        controller: root.controller
        music: root.music
    }
}
)";

class MusicShellTest : public ::testing::Test {
protected:
    // The order matters: the paired config is in the store before the controller starts, and the
    // hub is disconnected before the state is pushed in, so onState is the test's source of
    // session states. The music and the scene come last because both hold pointers to the
    // controller.
    void SetUp() override {
        AgentConfig config = test::pairedConfig(QStringLiteral("ab").repeated(16), "PC-5", 1,
                                                QStringLiteral("00ff"));
        ASSERT_TRUE(test::saveConfig(store, config, &clock));
        ControllerDeps deps;
        deps.store = &store;
        deps.clock = &clock;
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;
        controller = std::make_unique<AgentController>(deps);
        ASSERT_TRUE(test::startController(*controller, &clock));
        controller->disconnectHub();
        controller->onState(*AgentState::fromJson(
            QJsonDocument::fromJson(R"({"mode":"active","rem":1800,"cust":"Sara"})").object()));
        QCoreApplication::processEvents();
        controller->enterWindows();  // developer mode: out of the launcher into the chip's view
        ASSERT_EQ(controller->view(), AgentView::Active);

        MusicSetup setup;
        setup.player = std::make_unique<test::ScriptedPlayer>();
        // These addresses point at a loopback port where nothing answers, so no catalogue request
        // leaves the machine.
        setup.endpoints.radioMirrors = QStringList(5, QStringLiteral("https://127.0.0.1:1"));
        setup.endpoints.audiusDiscovery = QStringLiteral("https://127.0.0.1:1");
        setup.endpoints.jamendoHost = QStringLiteral("127.0.0.1:1");
        AgentController* c = controller.get();
        // The music asks this predicate whether a session is on: Home and Active count, other
        // views do not. It holds a raw pointer, so the controller must outlive the music.
        music = std::make_unique<AgentMusic>(
            false, prefs,
            [c] { return c->view() == AgentView::Home || c->view() == AgentView::Active; },
            std::move(setup));
        // View changes reach the music through this connection; the test that locks the session
        // relies on it.
        QObject::connect(c, &AgentController::viewChanged, music.get(),
                         &AgentMusic::onSessionChanged);

        scene = std::make_unique<Scene>(kActiveScene, 100);
        ASSERT_TRUE(scene->ok()) << scene->error.toStdString();
        scene->root->setProperty("controller", QVariant::fromValue(controller.get()));
        scene->root->setProperty("music", QVariant::fromValue(music.get()));
        scene->settle(300);
    }
    // The scene goes first because its items point at the music and the controller, then the
    // music, whose predicate reads the controller. The controller follows with the fixture's
    // members.
    void TearDown() override {
        scene.reset();
        music.reset();
    }
    // A missing item gives false just as a hidden one does, so a false answer means something only
    // beside a true one for the same name. A hidden ancestor also makes the item count as hidden.
    bool shown(const char* name) const {
        QQuickItem* item = scene->find(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    void play() {
        auto t = std::make_shared<const MusicTrack>(
            MusicSource::radio, "s1", QStringLiteral("رادیو جوان"), QStringLiteral("Iran · pop"),
            "https://stream.test/s1", std::nullopt, 0, false);
        music->local()->playList({t}, 0);
        ASSERT_TRUE(
            test::waitUntil([&] { return music->local()->status() == LocalMusicStatus::playing; }));
        // Gives the island time to finish appearing before its geometry is read.
        scene->settle(600);
    }

    // Members are built in this order and destroyed in reverse: the store needs the directory's
    // path and the clock, and the controller uses the store, clock and devices until its end.
    QTemporaryDir dir;
    test::FakeClock clock;
    ConfigStore store{dir.filePath("agent.json"), clock};
    MemoryDeviceSettings devices;
    MemoryPreferences prefs;
    std::unique_ptr<AgentController> controller;
    std::unique_ptr<AgentMusic> music;
    std::unique_ptr<Scene> scene;
};

TEST_F(MusicShellTest, TheChipAloneThenWithTheIslandThenThePanel) {
    EXPECT_TRUE(shown("sessionChip"));
    EXPECT_FALSE(shown("musicIslandBody"));
    play();
    EXPECT_TRUE(shown("sessionChip"));
    ASSERT_TRUE(shown("musicIslandBody"));
    QQuickItem* island = scene->find("musicIsland");
    // The island's width is 12 less than the window's 440. The bottom edge below gets half a pixel
    // of tolerance for fractional positions.
    EXPECT_EQ(island->width(), 428);
    // Chip and island fit the 440 x 196 box.
    const QRectF r = Scene::sceneRect(island);
    EXPECT_LE(r.bottom(), 196.5);
    scene->grab(QStringLiteral("music_shell_island_440x196.png"));

    // The test enlarges the window itself before it opens the panel, so the panel is laid out in
    // its full box.
    scene->window->resize(640, 760);
    music->openPanel();
    scene->settle(600);
    EXPECT_FALSE(shown("sessionChip"));
    ASSERT_TRUE(shown("musicPanel"));
    scene->grab(QStringLiteral("music_shell_panel_640x760.png"));
    // Its close button closes it again.
    QTest::mouseClick(scene->window, Qt::LeftButton, {}, Scene::centre(scene->find("panelClose")));
    scene->settle(200);
    EXPECT_FALSE(music->panelOpen());
    EXPECT_FALSE(shown("musicPanel"));
}

TEST_F(MusicShellTest, LeavingTheSessionEndsTheMusicAndClosesThePanel) {
    play();
    music->openPanel();
    scene->settle(300);
    ASSERT_TRUE(shown("musicPanel"));
    // The locked state takes the view out of Home and Active, so the predicate turns false. The
    // queue and status are read right after the panel closes, without another wait, so the music
    // must have ended by then.
    controller->onState(
        *AgentState::fromJson(QJsonDocument::fromJson(R"({"mode":"locked"})").object()));
    ASSERT_TRUE(test::waitUntil([&] { return !music->panelOpen(); }, 1000));
    EXPECT_TRUE(music->local()->queue().isEmpty());
    EXPECT_EQ(music->local()->status(), LocalMusicStatus::idle);
    scene->settle(200);
    EXPECT_FALSE(shown("musicPanel"));
}

}  // namespace
}  // namespace quillarene
