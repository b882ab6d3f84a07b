// The agent executable itself on the virtual display, paired to a fake hub: its window goes
// full screen on the lock screen and shrinks to the admin chip at the top centre when the hub
// orders admin mode. The window is found and measured from outside with xdotool.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/runtime/config.h"
#include "lan/frame.h"
#include "support/fake_hub.h"
#include "support/paired_agent.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::waitUntil;

// The geometry of the agent's top-level window as the X server has it.
std::optional<QRect> agentWindow() {
    QProcess xdo;
    // One chained call: search picks visible windows whose whole title matches, and
    // getwindowgeometry prints the result as lines such as WIDTH=340.
    xdo.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Quillarene Agent$",
                                          "getwindowgeometry", "--shell"});
    // Covers a missing tool, a timeout and no matching window alike; callers simply poll again.
    if (!xdo.waitForFinished(5000) || xdo.exitCode() != 0) return std::nullopt;
    const QString out = QString::fromLatin1(xdo.readAllStandardOutput());
    const auto value = [&](const char* name) {
        // The optional minus allows for a window placed left of or above the screen. A missing
        // line gives -1.
        const QRegularExpression re(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(name)));
        const auto m = re.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

class AgentWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip returns from SetUp and the test body does not run, but TearDown still does.
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool is missing (scripts/setup installs it)";
        if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(hub.listen());
        // This folder lies under the ProgramData value given to the child process below, so the
        // two paths must change together.
        const QString data = root.filePath("programdata/Quillarene Agent");
        ASSERT_TRUE(QDir().mkpath(data));
        ConfigStore store(QDir(data).filePath("agent.json"));
        AgentConfig config = test::pairedConfig(QStringLiteral("cd").repeated(16), "PC-2",
                                                hub.port(), hexOf(secret));
        // Saved before the process starts, so the agent finds itself already paired.
        ASSERT_TRUE(test::saveConfig(store, config));

        // Starts from the full environment because the child still needs entries such as DISPLAY;
        // only the lines below differ.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ProgramData", root.filePath("programdata"));
        env.insert("APPDATA", root.filePath("appdata"));
        env.insert("TMPDIR", root.path());
        env.insert("USERNAME", "Gamer");
        agent.setProcessEnvironment(env);
        agent.start(QStringLiteral(QUILLARENE_AGENT_EXE), {});
        ASSERT_TRUE(agent.waitForStarted(5000));
    }
    void TearDown() override {
        // Also reached when SetUp skipped and nothing was started; both calls then have nothing to
        // do. Waiting after the kill keeps the process from outliving its temporary folder.
        agent.kill();
        agent.waitForFinished(5000);
    }

    void expectWindow(const char* name, const QRect& want) {
        std::optional<QRect> seen;
        const bool shown = waitUntil(
            [&] {
                seen = agentWindow();
                // An empty optional never equals a rectangle, so a window not found yet just means
                // another try.
                return seen == want;
            },
            15000);
        // If no window was found on the last try, the failure message reads 0,0 0x0.
        const QRect g = seen.value_or(QRect());
        ASSERT_TRUE(shown) << name << ": " << g.x() << "," << g.y() << " " << g.width() << "x"
                           << g.height();
        test::spinFor(500);  // a frame at the new size
        // Window 0 means the whole screen, cut to the wanted area, as the agent's window belongs
        // to another process.
        QGuiApplication::primaryScreen()
            ->grabWindow(0, want.x(), want.y(), want.width(), want.height())
            .save(QStringLiteral(QUILLARENE_UI_OUT_DIR "/agent_window_%1.png")
                      .arg(QLatin1String(name)));
    }

    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    test::FakeHub hub{QStringLiteral("a1"), secret};
    QTemporaryDir root;
    QProcess agent;
};

TEST_F(AgentWindowTest, FullScreenWhileLockedAndTheAdminChipAtTheTopCentre) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The chip's expected place is worked out from a width of 1920, so another screen size stops
    // the test here.
    ASSERT_EQ(screen.size(), QSize(1920, 1080)) << "run under a 1920x1080 virtual screen";
    ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 20000));
    hub.sendSigned("state", {{"mode", "locked"}, {"dev", "PC-07"}});
    ASSERT_NO_FATAL_FAILURE(expectWindow("locked", screen));

    hub.sendSigned("command", {{"kind", "admin"}});
    // (1920 - 340) / 2 = 790, which leaves 790 pixels free on both sides of the 340 wide chip, at
    // the top edge.
    ASSERT_NO_FATAL_FAILURE(expectWindow("admin", QRect((1920 - 340) / 2, 0, 340, 70)));
    // The window could match just before a crash, so the process itself is checked last.
    EXPECT_EQ(agent.state(), QProcess::Running);
}

}  // namespace
}  // namespace quillarene
