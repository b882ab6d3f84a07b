/*
 * Checks how the agent's configuration is read from JSON, written back and located on disk.
 * Expected output is compared as compact bytes, so key order and null handling count as much as
 * the values. Reading has two grades: some malformed members quietly fall back to defaults, while
 * a wrong type in others rejects the whole object with an error text. The data folder tests change
 * process-wide state, namely environment variables and developer mode, so their steps depend on
 * order.
 */
#include "core/runtime/config.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "core/runtime/developer_mode.h"
#include "support/temp_data_dir.h"

namespace quillarene {
namespace {

// Text that is not valid JSON gives an empty object here rather than a failure, so a typo in a
// literal would be read as a config with no members at all.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Upper-case digits, dashes or any length other than 32 do not match.
bool isMachineId(const QString& id) {
    return QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch();
}

TEST(AgentConfig, FreshDefaultsWriteEveryKeyInOrderWithoutPerf) {
    AgentConfig c(QStringLiteral("00112233445566778899aabbccddeeff"), QStringLiteral("PC-7"));
    EXPECT_EQ(c.toOrderedJson().toCompactJson(),
              QByteArray(R"({"machineId":"00112233445566778899aabbccddeeff","name":"PC-7",)"
                         R"("hubHost":null,"hubPort":47321,"agentId":null,"secret":null,)"
                         R"("admin":null,"gamenetId":null,"gamenetName":null,"gamenetLogo":null,)"
                         R"("apps":[],"steam":{"mode":"all","blocked":[],"approved":[],)"
                         R"("showLocal":true,"showApps":true,"blockedLocal":[],"approvedLocal":[],)"
                         R"("runAdminAll":false},"recent":[],"onlyUser":null,"hotkey":null,)"
                         R"("cleanOnLock":false,"failures":0,"lockedUntil":null})"));
    EXPECT_FALSE(c.isConfigured());
}

// The text is both input and expected output, so it has to stay compact and in the writer's key
// order; a single added space would fail the last comparison. Its lockedUntil value,
// 1700000000000, does not fit in 32 bits and so also covers the 64-bit path.
TEST(AgentConfig, FullRoundTripKeepsEveryFieldAndWritesPerfLast) {
    const QByteArray text =
        R"({"machineId":"m1","name":"Front 3","hubHost":"10.0.0.2","hubPort":47400,)"
        R"("agentId":"a-9","secret":"beef","admin":{"user":"boss","salt":"00ff","hash":"ab",)"
        R"("iter":1000},"gamenetId":"g1","gamenetName":"Arena","gamenetLogo":"/logo.png",)"
        R"("apps":[{"id":"x","path":"C:\\x.exe"}],"steam":{"mode":"approved","blocked":[],)"
        R"("approved":[570,730],"showLocal":false,"showApps":true,"blockedLocal":["a"],)"
        R"("approvedLocal":[],"runAdminAll":true},"recent":["steam:570"],"onlyUser":"Gamer",)"
        R"("hotkey":"ctrl+alt+f9","cleanOnLock":true,"failures":3,"lockedUntil":1700000000000,)"
        R"("perf":"lite"})";
    const auto c = AgentConfig::fromJson(QJsonDocument::fromJson(text).object(), "host");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isConfigured());
    EXPECT_EQ(c->admin->iter, 1000);
    EXPECT_EQ(c->steam.approved, (QList<qint64>{570, 730}));
    EXPECT_EQ(c->lockedUntilMs, 1700000000000LL);
    EXPECT_EQ(c->toOrderedJson().toCompactJson(), text);
}

// A null name is treated like a missing one and takes the host name passed as second argument. A
// hub host alone does not make the config configured.
TEST(AgentConfig, MissingAndNullFieldsTakeDefaults) {
    const auto c = AgentConfig::fromJson(parse(R"({"hubHost":"10.0.0.2","name":null})"), "host-1");
    ASSERT_TRUE(c);
    EXPECT_TRUE(isMachineId(c->machineId));
    EXPECT_EQ(c->name, "host-1");
    EXPECT_EQ(c->hubHost, "10.0.0.2");
    EXPECT_EQ(c->hubPort, 47321);
    EXPECT_EQ(c->failures, 0);
    EXPECT_FALSE(c->lockedUntilMs);
    EXPECT_TRUE(c->apps.isEmpty());
    EXPECT_EQ(c->steam, SteamPolicy());
    EXPECT_FALSE(c->perf);
    EXPECT_FALSE(c->isConfigured());
}

// Covers members that are repaired or dropped instead of failing the read. Fractions are cut, not
// rounded (47400.9 gives 47400, 2.7 gives 2), list entries of the wrong type are skipped while
// their neighbours stay, and a boolean must be a real JSON boolean, so "true" and 1 both read as
// false.
TEST(AgentConfig, ReadsLenientMembers) {
    struct Case {
        const char* json;
        std::function<void(const AgentConfig&)> check;
    };
    const std::vector<Case> cases = {
        {R"({"hubPort":47400.9})", [](auto& c) { EXPECT_EQ(c.hubPort, 47400); }},
        {R"({"failures":2.7,"lockedUntil":5.5})",
         [](auto& c) {
             EXPECT_EQ(c.failures, 2);
             EXPECT_EQ(c.lockedUntilMs, 5);
         }},
        {R"({"recent":["a","b","c","d","e","f","g","h","i","j","k","l","m","n","o"]})",
         [](auto& c) {
             // Fifteen entries go in and the first twelve stay, so the last one kept is "l" and m,
             // n and o are dropped.
             EXPECT_EQ(c.recent.size(), 12);
             EXPECT_EQ(c.recent.last(), "l");
         }},
        {R"({"recent":["a",5,"b",null]})",
         [](auto& c) {
             EXPECT_EQ(c.recent, (QStringList{"a", "b"}));
         }},
        {R"({"recent":"a"})", [](auto& c) { EXPECT_TRUE(c.recent.isEmpty()); }},
        {R"({"apps":[{"id":"1"},3,"x",{"id":"2"}]})",
         [](auto& c) {
             // An assertion rather than an expectation, because the next line indexes the second
             // element.
             ASSERT_EQ(c.apps.size(), 2);
             EXPECT_EQ(c.apps[1].value("id"), "2");
         }},
        {R"({"perf":"LITE"})", [](auto& c) { EXPECT_FALSE(c.perf); }},
        {R"({"perf":5})", [](auto& c) { EXPECT_FALSE(c.perf); }},
        {R"({"perf":"full"})", [](auto& c) { EXPECT_EQ(c.perf, "full"); }},
        {R"({"cleanOnLock":"true"})", [](auto& c) { EXPECT_FALSE(c.cleanOnLock); }},
        {R"({"cleanOnLock":1})", [](auto& c) { EXPECT_FALSE(c.cleanOnLock); }},
        {R"({"admin":{"user":"u","salt":"s","hash":"h","iter":"9"}})",
         [](auto& c) { EXPECT_FALSE(c.admin); }},
        {R"({"steam":[1,2]})", [](auto& c) { EXPECT_EQ(c.steam, SteamPolicy()); }},
        {R"({"hubHost":"","agentId":"","secret":""})",
         [](auto& c) { EXPECT_TRUE(c.isConfigured()); }},
    };
    // The trace prints the JSON text of the failing row, since the checks themselves sit in
    // lambdas shared by one loop.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        const auto c = AgentConfig::fromJson(parse(k.json), "h");
        ASSERT_TRUE(c);
        k.check(*c);
    }
}

// In contrast to the lenient members, one wrong type here returns no config and fills the error
// text. A numeric string such as "47321" is not converted to a port.
TEST(AgentConfig, WrongTypesFailTheWholeFile) {
    for (const char* json :
         {R"({"hubHost":5})", R"({"hubPort":"47321"})", R"({"machineId":[]})", R"({"name":{}})",
          R"({"secret":true})", R"({"failures":"1"})", R"({"lockedUntil":"soon"})",
          R"({"onlyUser":1})", R"({"hotkey":false})"}) {
        SCOPED_TRACE(json);
        QString error;
        EXPECT_FALSE(AgentConfig::fromJson(parse(json), "h", &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(AgentDataDir, FollowsTheEnvironmentAndDeveloperMode) {
    test::TempDataDir dirs;
    setDeveloperMode(false);
    EXPECT_EQ(QDir::fromNativeSeparators(agentDataDir()),
              QDir(dirs.programData()).filePath("Quillarene Agent"));
    // The folder must exist as soon as its path has been asked for, as nothing in this test
    // creates it.
    EXPECT_TRUE(QDir(agentDataDir()).exists());

    // Without ProgramData the path falls back to the per-user folder. The variable stays unset for
    // the developer mode check below, which therefore expects that same base.
    qunsetenv("ProgramData");
    EXPECT_EQ(QDir::fromNativeSeparators(agentDataDir()),
              QDir(dirs.appData()).filePath("Quillarene Agent"));

    setDeveloperMode(true);
    EXPECT_EQ(QDir::fromNativeSeparators(agentDataFile("agent.json")),
              QDir(dirs.appData()).filePath("Quillarene Agent (dev)/agent.json"));
    // Developer mode outlives the test, so it is switched off again for whatever runs next in this
    // process.
    setDeveloperMode(false);
}

TEST(NewMachineId, IsThirtyTwoLowerHexDigitsAndNeverRepeats) {
    // A set drops duplicates, so one repeated id would leave fewer than 200 entries.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = newMachineId();
        ASSERT_TRUE(isMachineId(id)) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

}  // namespace
}  // namespace quillarene
