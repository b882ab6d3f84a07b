/*
 * JSON from the hub is turned into typed values here and back again, and these tests fix how
 * forgiving each reader is. AgentState, HubConfig and LoginResult return an optional and refuse a
 * message whose fields have the wrong type, whereas SteamPolicy falls back to defaults and filters
 * its lists. HubConfig nests a SteamPolicy, so both behaviours meet there. Writers are checked as
 * exact text because key order matters, and AgentState and SteamPolicy are also read back and
 * compared.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "lan/models.h"
#include "lan/texts.h"

namespace quillarene {
namespace {

// Text that is malformed or not an object gives an empty object instead of an error, so a typo in
// a literal would quietly test the defaults.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }
QJsonValue val(const char* json) {
    // Wrapping the text in an array lets bare strings, numbers and null be parsed as well as
    // objects.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// The mode is the forgiving field: wrong case, wrong type or absence all give `locked`, and the
// message itself is still accepted.
TEST(AgentState, ReadsModeByExactName) {
    const std::pair<const char*, AgentMode> cases[] = {
        {R"({"mode":"active"})", AgentMode::active},
        {R"({"mode":"paused"})", AgentMode::paused},
        {R"({"mode":"maintenance"})", AgentMode::maintenance},
        {R"({"mode":"ACTIVE"})", AgentMode::locked},
        {R"({"mode":3})", AgentMode::locked},
        {R"({})", AgentMode::locked},
    };
    for (const auto& [json, mode] : cases) {
        const auto s = AgentState::fromJson(obj(json));
        ASSERT_TRUE(s) << json;
        EXPECT_EQ(s->mode, mode) << json;
    }
}

TEST(AgentState, ReadsNumbersTruncatedAndDefaults) {
    // Fractions are cut towards zero, so -12.7 becomes -12, where rounding down would give -13.
    const auto s = AgentState::fromJson(obj(R"({"mode":"active","rem":59.9,"bal":-12.7})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->remaining, 59);
    EXPECT_EQ(s->balance, -12);
    // Missing fields fall into two groups: counters become 0 and names become empty text, while
    // customer, rate, sid and message stay absent so that "not given" can be told from a value.
    EXPECT_EQ(s->played, 0);
    EXPECT_EQ(s->cost, 0);
    EXPECT_EQ(s->now, 0);
    EXPECT_EQ(s->device, "");
    EXPECT_EQ(s->cafeName, "");
    EXPECT_FALSE(s->customer);
    EXPECT_FALSE(s->rate);
    EXPECT_FALSE(s->sid);
    EXPECT_FALSE(s->message);

    const auto full = AgentState::fromJson(
        obj(R"({"mode":"active","now":1700000000000,"sid":42,"cust":"Sara","bal":5000,"rem":3600,)"
            R"("played":60,"cost":100,"rate":20000,"dev":"PC-7","gn":"Arena","msg":null})"));
    ASSERT_TRUE(full);
    // Too large for 32 bits, so the field has to be a 64-bit one.
    EXPECT_EQ(full->now, 1700000000000);
    EXPECT_EQ(full->sid, 42);
    EXPECT_EQ(full->customer, "Sara");
    EXPECT_EQ(full->rate, 20000);
    EXPECT_EQ(full->device, "PC-7");
    EXPECT_EQ(full->cafeName, "Arena");
    // An explicit null reads the same as a missing key.
    EXPECT_FALSE(full->message);
}

// One field of the wrong type rejects the whole state, even when numbers arrive as text, such as
// "5". A bad mode is the exception.
TEST(AgentState, FailsOnWrongTypes) {
    for (const char* json : {R"({"rem":"5"})", R"({"now":true})", R"({"sid":[1]})", R"({"cust":5})",
                             R"({"bal":"x"})", R"({"played":{}})", R"({"cost":"0"})",
                             R"({"rate":false})", R"({"dev":1})", R"({"gn":[]})", R"({"msg":2})"}) {
        EXPECT_FALSE(AgentState::fromJson(obj(json))) << json;
    }
}

TEST(AgentState, WritesAllKeysInOrderWithNulls) {
    AgentState s;
    s.mode = AgentMode::active;
    s.remaining = 30;
    s.device = "PC-1";
    // Compared as text, because comparing JSON objects would not reveal a changed key order.
    // Absent values are written as null, so every key is present.
    EXPECT_EQ(QString::fromUtf8(s.toOrderedJson().toCompactJson()),
              R"({"mode":"active","now":0,"sid":null,"cust":null,"bal":null,"rem":30,)"
              R"("played":0,"cost":0,"rate":null,"dev":"PC-1","gn":"","msg":null})");
    EXPECT_EQ(AgentState::fromJson(s.toJson()), s);
}

// SteamPolicy's reader returns a plain value and not an optional, so unusable input has to give
// the default policy, which shows everything.
TEST(SteamPolicy, NonObjectsAndEmptyObjectGiveTheDefault) {
    for (const char* json : {"[1,2]", "\"approved\"", "null", "{}", "5"}) {
        EXPECT_EQ(SteamPolicy::fromJson(val(json)), SteamPolicy()) << json;
        const SteamPolicy p = SteamPolicy::fromJson(val(json));
        EXPECT_EQ(p.mode, "all");
        EXPECT_TRUE(p.showLocal && p.showApps && !p.runAdminAll);
    }
}

TEST(SteamPolicy, ReadsListsWithTheirFilters) {
    // Ids are cut to whole numbers, must be positive and are kept once: 5.7 becomes a second 5 and
    // is dropped, as are "x", -1 and 0, leaving 5 and 7.
    QJsonObject o = obj(R"({"mode":"approved","blocked":[5,5.7,"x",-1,0,7],"approved":[9,9,3.2],)"
                        R"("approvedLocal":"x"})");
    // Local ids must be text of 1 to 80 characters and are kept once, so of these five entries a
    // single "x" remains.
    o.insert("blockedLocal", QJsonArray{"", QString(81, u'a'), 3, "x", "x"});
    const SteamPolicy p = SteamPolicy::fromJson(o);
    EXPECT_EQ(p.mode, "approved");
    EXPECT_EQ(p.blocked, (QList<qint64>{5, 7}));
    EXPECT_EQ(p.approved, (QList<qint64>{9, 3}));
    EXPECT_EQ(p.blockedLocal, QStringList{"x"});
    EXPECT_TRUE(p.approvedLocal.isEmpty());

    // A list holds at most 1000 entries and the first ones win. The 80-character id takes one
    // place, id-0 to id-998 take the other 999, and the rest is cut off.
    QJsonArray many;
    for (int i = 0; i < 1500; ++i) many.append(QStringLiteral("id-%1").arg(i));
    many.prepend(QString(80, u'a'));
    const SteamPolicy big = SteamPolicy::fromJson(QJsonObject{{"approvedLocal", many}});
    ASSERT_EQ(big.approvedLocal.size(), 1000);
    EXPECT_EQ(big.approvedLocal.first(), QString(80, u'a'));
    EXPECT_EQ(big.approvedLocal.last(), "id-998");
}

// A flag changes only through a JSON true or false. 0, 1, null and "false" leave the default,
// which is true for the two show flags and false for runAdminAll.
TEST(SteamPolicy, FlagsReadStrictly) {
    struct Case {
        const char* json;
        bool showLocal, showApps, runAdminAll;
        const char* mode;
    };
    const Case cases[] = {
        {R"({"showApps":0,"runAdminAll":1})", true, true, false, "all"},
        {R"({"showApps":null,"showLocal":"false"})", true, true, false, "all"},
        {R"({"showApps":false,"showLocal":false,"runAdminAll":true})", false, false, true, "all"},
        {R"({"mode":"APPROVED"})", true, true, false, "all"},
        {R"({"mode":"approved"})", true, true, false, "approved"},
    };
    for (const Case& c : cases) {
        const SteamPolicy p = SteamPolicy::fromJson(obj(c.json));
        EXPECT_EQ(p.showLocal, c.showLocal) << c.json;
        EXPECT_EQ(p.showApps, c.showApps) << c.json;
        EXPECT_EQ(p.runAdminAll, c.runAdminAll) << c.json;
        EXPECT_EQ(p.mode, c.mode) << c.json;
    }
}

// Each mode consults its own list for apps: "all" looks at `blocked`, "approved" looks at
// `approved`. An app on both lists, like 20, is therefore shown in approved mode.
TEST(SteamPolicy, DecidesWhatIsShown) {
    SteamPolicy all;
    all.blocked = {10};
    EXPECT_TRUE(all.allowsApp(20));
    EXPECT_FALSE(all.allowsApp(10));
    SteamPolicy approved;
    approved.mode = "approved";
    approved.approved = {20};
    approved.blocked = {20};
    EXPECT_TRUE(approved.allowsApp(20));
    EXPECT_FALSE(approved.allowsApp(30));

    struct Case {
        bool showLocal, showApps;
        const char* mode;
        QStringList blockedLocal, approvedLocal;
        const char* id;
        bool isGame, plugin, expected;
    };
    // Plugins need no approval, but they do need showApps and must not be blocked. Other local
    // entries follow the mode's list and are hidden altogether without showLocal. showApps decides
    // about those that are not games, so "local:game" stays visible where "local:app" does not.
    const Case cases[] = {
        {true, true, "approved", {}, {}, "plugin:talk", false, true, true},
        {true, false, "approved", {}, {}, "plugin:talk", false, true, false},
        {true, true, "approved", {"plugin:talk"}, {}, "plugin:talk", false, true, false},
        {true, true, "approved", {}, {}, "local:a", true, false, false},
        {true, true, "approved", {}, {"local:a"}, "local:a", true, false, true},
        {true, true, "all", {}, {}, "local:a", true, false, true},
        {true, true, "all", {"local:a"}, {}, "local:a", true, false, false},
        {false, true, "all", {}, {}, "local:a", true, false, false},
        {true, false, "all", {}, {}, "local:app", false, false, false},
        {true, false, "all", {}, {}, "local:game", true, false, true},
    };
    for (const Case& c : cases) {
        SteamPolicy p;
        p.showLocal = c.showLocal;
        p.showApps = c.showApps;
        p.mode = c.mode;
        p.blockedLocal = c.blockedLocal;
        p.approvedLocal = c.approvedLocal;
        EXPECT_EQ(p.allowsLocal(c.id, c.isGame, c.plugin), c.expected) << c.id << " " << c.mode;
    }
}

// Lists compare as sets of equal size, so a hub that sends the same ids in another order doesn't
// look like a changed policy.
TEST(SteamPolicy, EqualityIgnoresOrderNotLength) {
    SteamPolicy a, b;
    a.blocked = {1, 2};
    b.blocked = {2, 1};
    EXPECT_EQ(a, b);
    b.blocked = {1, 2, 3};
    EXPECT_NE(a, b);
    b.blocked = {1, 2};
    b.runAdminAll = true;
    EXPECT_NE(a, b);
    b.runAdminAll = false;
    a.approvedLocal = {"x", "y"};
    b.approvedLocal = {"y", "x"};
    EXPECT_EQ(a, b);
}

TEST(SteamPolicy, WritesKeysInOrderAndReadsBack) {
    SteamPolicy p;
    p.mode = "approved";
    p.approved = {570};
    p.blockedLocal = {"local:x"};
    p.runAdminAll = true;
    EXPECT_EQ(
        QString::fromUtf8(p.toOrderedJson().toCompactJson()),
        R"({"mode":"approved","blocked":[],"approved":[570],"showLocal":true,)"
        R"("showApps":true,"blockedLocal":["local:x"],"approvedLocal":[],"runAdminAll":true})");
    // Reading back what was written must give an equal policy, so the filters of the reader may
    // not drop anything here.
    EXPECT_EQ(SteamPolicy::fromJson(p.toJson()), p);
}

TEST(HubConfig, ReadsWhatIsUsable) {
    const auto c = HubConfig::fromJson(
        obj(R"({"gid":"g1","gn":"Arena","gl":null,"hk":"ctrl+alt+f5","apps":[{"id":1},3,{"id":2}],)"
            R"("sp":{"mode":"approved"},"admin":{"user":"a","salt":"00","hash":"h","iter":3},)"
            R"("wx":{"t":21.5,"c":0,"at":1700000000000}})"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->gid, "g1");
    EXPECT_EQ(c->gn, "Arena");
    EXPECT_FALSE(c->gl);
    EXPECT_EQ(c->hk, "ctrl+alt+f5");
    ASSERT_TRUE(c->apps);
    // The 3 between the two objects is left out, so the app with id 2 moves up to index 1.
    ASSERT_EQ(c->apps->size(), 2);
    EXPECT_EQ(c->apps->at(1).value("id").toInt(), 2);
    ASSERT_TRUE(c->sp);
    EXPECT_EQ(c->sp->mode, "approved");
    ASSERT_TRUE(c->admin);
    EXPECT_EQ(c->admin->iter, 3);
    ASSERT_TRUE(c->wx);
    EXPECT_EQ(c->wx->t, 21.5);
}

// A nested part that can't be used is left out without losing the rest of the config.
TEST(HubConfig, AbsentPartsStayAbsent) {
    const auto none =
        HubConfig::fromJson(obj(R"({"sp":[1],"admin":{"user":"a"},"wx":{"t":"hot"}})"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->apps);
    EXPECT_FALSE(none->sp);
    EXPECT_FALSE(none->admin);
    EXPECT_FALSE(none->wx);
    EXPECT_FALSE(none->gid);
    // Present but empty is different from absent: an empty list clears the apps, and an empty
    // object is the default policy, whereas the array given as "sp" above counts as no policy.
    const auto empty = HubConfig::fromJson(obj(R"({"apps":[],"sp":{}})"));
    ASSERT_TRUE(empty && empty->apps && empty->sp);
    EXPECT_TRUE(empty->apps->isEmpty());
    EXPECT_EQ(*empty->sp, SteamPolicy());
}

// A text field of the wrong type rejects the whole message, and so does an "at" of 9e15. Compare
// the unreadable "t" above, which costs only the "wx" part.
TEST(HubConfig, WrongTextTypesDropTheWholeMessage) {
    for (const char* json : {R"({"gn":5})", R"({"gid":[]})", R"({"gl":{}})", R"({"hk":true})",
                             R"({"wx":{"t":20,"c":1,"at":9e15}})"}) {
        EXPECT_FALSE(HubConfig::fromJson(obj(json))) << json;
    }
}

// Anything but a JSON true counts as a refusal, so a missing or odd "ok" can't let a login
// through.
TEST(LoginResult, ReadsOkOnlyFromTrue) {
    const std::pair<const char*, bool> cases[] = {{R"({"ok":true})", true},
                                                  {R"({"ok":1})", false},
                                                  {R"({"ok":"true"})", false},
                                                  {R"({})", false}};
    for (const auto& [json, ok] : cases) {
        const auto r = LoginResult::fromJson(obj(json));
        ASSERT_TRUE(r) << json;
        EXPECT_EQ(r->ok, ok) << json;
    }
    const auto r =
        LoginResult::fromJson(obj(R"({"ok":false,"reason":"no-balance","message":null})"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reason, "no-balance");
    EXPECT_FALSE(r->message);
    // A reason or message of the wrong type makes the answer unreadable even with "ok" true.
    // AgentLink then leaves the request waiting for its time-out.
    EXPECT_FALSE(LoginResult::fromJson(obj(R"({"ok":true,"reason":5})")));
    EXPECT_FALSE(LoginResult::fromJson(obj(R"({"ok":true,"message":[]})")));
}

TEST(LoginResult, HubOfflineAnswerAndWriter) {
    // This result is made locally when the hub can't answer, so it has to bring its own reason and
    // a text to show.
    const LoginResult off = LoginResult::hubOffline();
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(off.reason, "hub-offline");
    EXPECT_EQ(off.message,
              QString::fromUtf8("اتصال به صندوق برقرار نیست؛ لطفاً به صندوق مراجعه کنید"));
    EXPECT_EQ(QString::fromUtf8(
                  LoginResult{true, std::nullopt, std::nullopt}.toOrderedJson().toCompactJson()),
              R"({"ok":true,"reason":null,"message":null})");
}

}  // namespace
}  // namespace quillarene
