// The controller against a hub on loopback: pairing, session state, events, fatal.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/cloud/api.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/network/telemetry_extra.h"
#include "core/pc/system_stats.h"
#include "core/platform/device_settings.h"
#include "core/steam/agent_services.h"
#include "game_share/library/app_launcher.h"
#include "game_share/library/game_library.h"
#include "lan/agent_link.h"
#include "lan/frame.h"
#include "lan/models.h"
#include "lan/topup.h"
#include "lan/update_progress.h"
#include "support/fake_hub.h"
#include "support/fake_talk_installer.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::FakeHub;
using test::waitUntil;

// Gives the same reading on each call, so the telemetry text can be compared literally.
class FixedSampler final : public SystemSampler {
public:
    std::optional<SystemSample> sample() override { return value; }
    // In the telemetry these appear as cpu, ram, ramMb, diskFree, diskTotal and up. The two disk
    // values are doubles without a fraction on purpose: they show whether 500.0 is sent as 500.0
    // or shortened to 500.
    SystemSample value{12, 40, 8192, 500.0, 931.0, 7200};
};

// Runs the controller against a FakeHub on loopback, on real time. Tests of pairing call make() on
// an empty store; the others call savePaired() first, wait for the hello and then send a state to
// bring the link online. The controller uses the fixture's members by pointer and is destroyed
// first, as a local of the test.
class ControllerHubTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(hub.listen()); }

    // Returns once start() has called back, which is before the link is online, so a test waits
    // for the hello itself. The sampler is chosen here, so withSampler must be set before the
    // call.
    std::unique_ptr<AgentController> make(bool developer = false) {
        ControllerDeps deps;
        deps.store = &store;
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = developer;
        deps.talkInstaller = &talkInstaller;
        if (withSampler) deps.sampler = &sampler;  // else no reading, so no telemetry
        auto c = std::make_unique<AgentController>(deps);
        bool started = false;
        c->start([&](std::optional<QString> e) {
            EXPECT_FALSE(e);
            started = true;
        });
        EXPECT_TRUE(waitUntil([&] { return started; }));
        return c;
    }
    // Must run before make(), so that the controller finds the pairing when it starts. The secret
    // is the one FakeHub signs with, and the port is known because SetUp() has the hub listening.
    void savePaired() {
        AgentConfig c(QStringLiteral("cd").repeated(16), "PC-2");
        c.hubHost = "127.0.0.1";
        c.hubPort = hub.port();
        c.agentId = "a1";
        c.secretHex = hexOf(secret);
        c.admin = AdminConfig{"boss", "00", "ab", 1};
        bool done = false;
        store.save(c, [&](bool, const QString&) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    void sendState(const QJsonObject& state) { hub.sendSigned("state", state); }
    QStringList eventKinds() const {
        QStringList kinds;
        for (const Frame& f : hub.framesOf("event")) kinds << f.d().value("kind").toString();
        return kinds;
    }
    // A file that is missing or cannot be opened reads as empty, so a startsWith() check on it
    // fails instead of passing by accident.
    QByteArray readFile(const char* name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before hub, which is built from it; the order of the members matters here.
    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    FakeHub hub{QStringLiteral("a1"), secret};
    QTemporaryDir dir;
    ConfigStore store{dir.filePath("agent.json")};
    MemoryDeviceSettings devices;
    FixedSampler sampler;
    bool withSampler = false;
    test::FakeTalkInstaller talkInstaller;
};

TEST_F(ControllerHubTest, PairingSavesTheHubAndStartsTheLink) {
    // The answer goes out unsigned, since the agent has no shared secret before this frame brings
    // it. It hands over the secret that FakeHub signs with, so the signed state sent later
    // verifies.
    hub.onFrame = [this](const Frame& f) {
        if (f.y() == "pair")
            hub.sendUnsigned("paired", {{"agentId", "a1"}, {"secret", hexOf(secret)}});
    };
    auto c = make();
    EXPECT_EQ(c->view(), AgentView::Setup);
    // The outer optional tells whether the callback has run, the inner one holds the error. A
    // success is therefore an outer value with nothing inside.
    std::optional<std::optional<QString>> result;
    // The spaces around the host and the name are deliberate: the saved config further down has
    // both trimmed.
    c->pair("123456", " 127.0.0.1 ", "  Front 4 ", hub.port(),
            [&](std::optional<QString> r) { result = r; });
    EXPECT_TRUE(c->busy());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_FALSE(c->busy());

    // Read back through the store, so this checks what was saved and not what the controller holds
    // in memory.
    const AgentConfig saved = store.load();
    EXPECT_EQ(saved.name, "Front 4");
    EXPECT_EQ(saved.hubHost, "127.0.0.1");
    EXPECT_EQ(saved.agentId, "a1");
    EXPECT_EQ(saved.secretHex, hexOf(secret));
    EXPECT_EQ(saved.hubPort, hub.port());

    // The real link says hello with the stored credentials.
    ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
    sendState({{"mode", "active"}, {"rem", 3600}, {"bal", 20000}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
    EXPECT_TRUE(c->isOnline());
}

// A second request while one runs would open a second temporary link to the hub.
TEST_F(ControllerHubTest, ASecondPairingWhileOneRunsIsRefusedAndSendsNothing) {
    // No onFrame is set, so the hub leaves the request unanswered and the first pairing stays open
    // until the test sends "paired" itself.
    auto c = make();
    std::optional<std::optional<QString>> first, second;
    c->pair("123456", "127.0.0.1", "PC 1", hub.port(),
            [&](std::optional<QString> r) { first = r; });
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("pair").size() == 1; }, 10000));

    c->pair("654321", "127.0.0.1", "PC 2", hub.port(),
            [&](std::optional<QString> r) { second = r; });
    // There is no wait before this check: the refusal must come from within the call to pair(). A
    // result that arrived later would fail here.
    ASSERT_TRUE(second.has_value());
    // The escape is a zero-width non-joiner, written out because it could not be seen in the
    // source.
    EXPECT_EQ(*second, QString::fromUtf8("جفت\u200cسازی در جریان است؛ کمی صبر کن"));
    EXPECT_TRUE(c->busy());

    hub.sendUnsigned("paired", {{"agentId", "a1"}, {"secret", hexOf(secret)}});
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }, 10000));
    // The refused call left the first one alone: it still succeeds, its code is the one the hub
    // received, and its name is the one saved.
    EXPECT_EQ(*first, std::nullopt);
    EXPECT_EQ(hub.framesOf("pair").size(), 1);
    EXPECT_EQ(hub.framesOf("pair")[0].d().value("code").toString(), "123456");
    EXPECT_EQ(store.load().name, "PC 1");
}

// Once a pairing has ended, the next one runs.
TEST_F(ControllerHubTest, APairingAfterARefusedOneRuns) {
    int asked = 0;
    hub.onFrame = [&](const Frame& f) {
        if (f.y() != "pair") return;
        // The first request is refused and later ones are accepted, so the counter also proves
        // that the second pairing reached the hub.
        if (++asked == 1) return hub.sendUnsigned("pairFail", {{"message", "no"}});
        hub.sendUnsigned("paired", {{"agentId", "a1"}, {"secret", hexOf(secret)}});
    };
    auto c = make();
    std::optional<std::optional<QString>> result;
    c->pair("000000", "127.0.0.1", "", hub.port(), [&](std::optional<QString> r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, "no");
    // Without the reset the next wait would end at once on the result of the first pairing.
    result.reset();
    c->pair("123456", "127.0.0.1", "", hub.port(), [&](std::optional<QString> r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(asked, 2);
}

TEST_F(ControllerHubTest, ARefusedPairingGivesTheHubsReason) {
    hub.onFrame = [this](const Frame& f) {
        if (f.y() == "pair") hub.sendUnsigned("pairFail", {{"message", "کد اشتباه است"}});
    };
    auto c = make();
    std::optional<std::optional<QString>> result;
    c->pair("000000", "127.0.0.1", "", hub.port(), [&](std::optional<QString> r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(*result, "کد اشتباه است");
    EXPECT_EQ(c->view(), AgentView::Setup);
    // A refusal saves no agent id, so the next start would again begin with the setup view.
    EXPECT_FALSE(store.load().agentId);
}

TEST_F(ControllerHubTest, SessionStartAndEndFollowTheHubsState) {
    savePaired();
    auto c = make();
    ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
    sendState({{"mode", "active"}, {"rem", 600}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
    // The file is read without a wait, so the state must be on disk by the time the view has
    // changed.
    EXPECT_TRUE(readFile("state.json").startsWith(R"({"mode":"active")"));
    c->logout();  // the customer ends the session; the hub answers with a locked state
    // The test plays the hub's part: it waits for the logout frame and then sends the locked state
    // that changes the view.
    ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("logout").isEmpty(); }, 10000));
    sendState({{"mode", "locked"}, {"msg", "پایان نشست"}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Locked; }, 10000));
    EXPECT_EQ(c->message(), "پایان نشست");
    EXPECT_TRUE(readFile("state.json").startsWith(R"({"mode":"locked")"));

    // A message command replaces the text that came with the locked state, as both are read
    // through message().
    hub.sendSigned("command", {{"kind", "message"}, {"text", "چای آماده است"}});
    ASSERT_TRUE(waitUntil([&] { return c->message() == "چای آماده است"; }, 10000));
}

// The talk installation on the hub's order: running stages go straight to the hub, the last
// one through the event queue.
TEST_F(ControllerHubTest, ATalkInstallReportsItsStagesToTheHub) {
    savePaired();
    auto c = make();
    ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
    sendState({{"mode", "locked"}});
    ASSERT_TRUE(waitUntil([&] { return c->isOnline(); }, 10000));
    hub.sendSigned("command", {{"kind", "plugin-install"}, {"name", "talk"}});
    // The fake installer records each run with its callbacks, and the test then plays the
    // installation by calling progress and done.
    ASSERT_TRUE(waitUntil([&] { return talkInstaller.runs.size() == 1; }, 10000));
    talkInstaller.runs[0].progress("downloading", 40);
    talkInstaller.runs[0].done(TalkInstallResult::failed("signature"));
    const auto reports = [this] {
        QList<QJsonObject> out;
        for (const Frame& f : hub.framesOf("event"))
            if (f.d().value("kind") == "plugin-progress") out << f.d().value("data").toObject();
        return out;
    };
    // Three reports come from two calls, because the controller sends "waiting" by itself when the
    // order arrives.
    ASSERT_TRUE(waitUntil([&] { return reports().size() == 3; }, 10000));
    const QList<QJsonObject> r = reports();
    // The whole object is compared, so an "at" member in either of the running stages would fail
    // the test.
    EXPECT_EQ(r[0], (QJsonObject{{"name", "talk"}, {"stage", "waiting"}, {"pct", 0}}));
    EXPECT_EQ(r[1], (QJsonObject{{"name", "talk"}, {"stage", "downloading"}, {"pct", 40}}));
    EXPECT_EQ(r[2].value("stage"), "failed");
    EXPECT_EQ(r[2].value("msg"), "signature");
    EXPECT_TRUE(r[2].contains("at"));  // queued
}

// The data of an event as the frame's bytes hold it: from "data": to the end of its object.
QString eventDataText(const QString& raw) {
    // Without a data object the result is an empty string, which then fails the comparison in the
    // caller.
    const qsizetype at = raw.indexOf(QLatin1String(R"("data":{)"));
    if (at < 0) return {};
    const qsizetype end = raw.indexOf(u'}', at);
    // For the text {"data":{"a":1}} the values are at = 1 and end = 14, so 7 characters are taken
    // from position 8: {"a":1}. The first closing brace ends the object, which holds for the flat
    // records used here.
    return raw.mid(at + 7, end - at - 6);
}

// Records leave in their writers' member order, with the queue's "at" last, and are signed over
// the canonical text all the same.
TEST_F(ControllerHubTest, ProgressEventsLeaveInTheirWritersOrder) {
    savePaired();
    auto c = make();
    ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
    sendState({{"mode", "locked"}});
    ASSERT_TRUE(waitUntil([&] { return c->isOnline(); }, 10000));
    // The input has its members in another order than the expected text, so the order on the wire
    // must come from the writer and not from this source.
    c->setUpdateProgress(*UpdateProgress::fromJson(
        QJsonDocument::fromJson(R"({"msg":"x","version":"1.18.3","pct":40,"stage":"failed"})")
            .object()));
    hub.sendSigned("command", {{"kind", "plugin-install"}, {"name", "talk"}});
    ASSERT_TRUE(waitUntil([&] { return talkInstaller.runs.size() == 1; }, 10000));
    talkInstaller.runs[0].progress("downloading", 40);
    talkInstaller.runs[0].done(TalkInstallResult::failed("signature"));
    const auto dataOf = [this](const char* kind) {
        QStringList out;
        for (const QString& raw : hub.rawMessages())
            if (raw.contains(QStringLiteral(R"("kind":"%1")").arg(kind))) out << eventDataText(raw);
        return out;
    };
    // Waiting for the plugin reports covers the update as well: it was queued earlier, and the
    // last plugin report travels the same queue behind it.
    ASSERT_TRUE(waitUntil([&] { return dataOf("plugin-progress").size() == 3; }, 10000));
    const QStringList update = dataOf("update-progress");
    ASSERT_EQ(update.size(), 1);
    EXPECT_TRUE(
        update[0].startsWith(R"({"stage":"failed","pct":40,"version":"1.18.3","msg":"x","at":")"))
        << update[0].toStdString();
    const QStringList plugin = dataOf("plugin-progress");
    EXPECT_EQ(plugin[0], R"({"name":"talk","stage":"waiting","pct":0})");
    EXPECT_EQ(plugin[1], R"({"name":"talk","stage":"downloading","pct":40})");
    // The failed stage goes out with pct 0 and not with the 40 reported before it.
    EXPECT_TRUE(
        plugin[2].startsWith(R"({"name":"talk","stage":"failed","pct":0,"msg":"signature","at":")"))
        << plugin[2].toStdString();
    EXPECT_EQ(hub.badFrames(), 0);
}

TEST_F(ControllerHubTest, EventsQueuedOfflineArriveInOrderAfterReconnect) {
    savePaired();
    auto c = make();
    ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
    sendState({{"mode", "locked"}});
    ASSERT_TRUE(waitUntil([&] { return c->isOnline(); }, 10000));

    hub.abortClient();
    // The controller must have noticed the loss first; events raised while it still counts as
    // online could leave at once instead of staying in the queue.
    ASSERT_TRUE(waitUntil([&] { return !c->isOnline(); }, 10000));
    // Entering and leaving the admin mode queue one event each, "admin-exit" and "admin-return";
    // the probe adds a third with a fixed place at the end.
    c->enterAdminFromHub();
    c->endAdminMode();
    c->queueEvent("probe", {{"n", 3}});
    // A late launch-list scan may queue an inventory report too; count only this test's.
    const auto queuedOwn = [&] {
        size_t n = 0;
        for (const QJsonObject& e : c->queuedEvents()) n += e.value("kind") != "inventory";
        return n;
    };
    EXPECT_EQ(queuedOwn(), 3u);

    // The link reconnects by itself; the events leave once the hub's state makes it online.
    ASSERT_TRUE(waitUntil([&] { return hub.framesOf("hello").size() >= 2; }, 15000));
    sendState({{"mode", "locked"}});
    // The launch list's own inventory reports travel the same queue; leave them out here.
    auto mine = [this] {
        QList<Frame> frames;
        for (const Frame& f : hub.framesOf("event"))
            if (f.d().value("kind") != "inventory") frames << f;
        return frames;
    };
    ASSERT_TRUE(waitUntil([&] { return mine().size() >= 3; }, 10000));
    QStringList kinds;
    for (const Frame& f : mine()) kinds << f.d().value("kind").toString();
    EXPECT_EQ(kinds, (QStringList{"admin-exit", "admin-return", "probe"}));
    const QJsonObject first = mine().first().d().value("data").toObject();
    EXPECT_EQ(first.value("user"), "hub");
    EXPECT_TRUE(first.value("at").toString().contains('T'));
    // The queue gives up its events once they have been sent, so a further reconnect has nothing
    // to repeat.
    EXPECT_TRUE(c->queuedEvents().empty());
}

TEST_F(ControllerHubTest, TelemetryLeavesWithItsDoublesAsWritten) {
    // Set before make(), which reads it when it fills in the dependencies.
    withSampler = true;
    savePaired();
    auto c = make();
    ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
    sendState({{"mode", "locked"}});  // coming online sends the telemetry at once
    // Returns the frame as the hub received it. Parsing would turn 500.0 into a number and lose
    // the form that this test is about.
    auto telemetryText = [this]() -> QString {
        for (const QString& raw : hub.rawMessages())
            if (raw.contains(R"("kind":"telemetry")")) return raw;
        return {};
    };
    ASSERT_TRUE(waitUntil([&] { return !telemetryText().isEmpty(); }, 10000));
    const QString raw = telemetryText();
    EXPECT_TRUE(raw.contains(R"("diskFree":500.0,"diskTotal":931.0,"up":7200)"))
        << raw.toStdString();
    EXPECT_TRUE(raw.contains(R"({"cpu":12,"ram":40,"ramMb":8192,)")) << raw.toStdString();

    const auto frame = Frame::decode(raw);
    ASSERT_TRUE(frame);
    // Signed over the same text: the hub checks 500.0, not 500.
    EXPECT_TRUE(frame->signingText().contains(R"("diskFree":500.0,"diskTotal":931.0,)"));
    // Decoding must keep the numbers as they were written: if 500.0 became 500 in the signing
    // text, the signature would not match.
    EXPECT_TRUE(frame->verify(hub.key()));
    EXPECT_EQ(hub.badFrames(), 0);
    const QJsonObject data = frame->d().value("data").toObject();
    EXPECT_EQ(data.value("diskFree").toDouble(), 500.0);
    // A default QJsonValue is null, while a missing member reads as undefined and compares
    // unequal. The member must therefore be present and null.
    EXPECT_EQ(data.value("app"), QJsonValue());
    // The memory figure comes from the running test process, so it can just be checked for being
    // above zero.
    EXPECT_GT(data.value("rss").toInteger(), 0);
}

TEST_F(ControllerHubTest, AFatalRefusalEndsTheSessionAndForgetsThePairing) {
    savePaired();
    auto c = make();
    ASSERT_TRUE(waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000));
    sendState({{"mode", "active"}, {"rem", 600}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
    // Sent unsigned, and the controller acts on it all the same: the session ends and the setup
    // view returns.
    hub.sendUnsigned("fatal", {{"reason", "unknown-agent"}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Setup; }, 10000));
    EXPECT_FALSE(c->state());
    EXPECT_EQ(c->config().machineId, QStringLiteral("cd").repeated(16));  // identity stays
    // The view changes before the save is sure to have finished, so the stored config is waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return !store.load().agentId.has_value(); }, 5000));
    // The hub sent no locked state here; the controller writes it by itself, so the file does not
    // keep an active session after the pairing is gone.
    EXPECT_TRUE(readFile("state.json").startsWith(R"({"mode":"locked")"));
}

}  // namespace
}  // namespace quillarene
