// The whole sign-in road in the running shell: a paired agent on the lock screen, the SMS
// code, the hub's session, the dashboard it opens on and the chip counting down to the time-up
// lock. The hub and the cloud are real servers on loopback; the fake clock moves time.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "base/digits.h"
#include "core/runtime/core_texts.h"
#include "features/dashboard/dashboard_texts.h"
#include "features/lock/lock_texts.h"
#include "features/shell/agent_app.h"
#include "qml/qml_engine.h"
#include "support/shell_window.h"
#include "support/signin_rig.h"
#include "ui/scene.h"
#include "ui/text/text_format.h"

namespace quillarene {
namespace {

using test::Scene;
using test::spinFor;
using test::waitUntil;

class LockRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.developer = true;     // the chip is reached by leaving the launcher
        rig.hub.pongShiftUs = 0;  // a live hub answers the link's pings
        ASSERT_TRUE(rig.start());
        c = rig.c();
        app = test::appOver(rig);
    }
    void TearDown() override {
        root.reset();
        app.reset();
    }

    void showShell() {
        root = test::createShellWindow(engine, app.get(), QSize(1920, 1080),
                                       QStringLiteral("LockRoad"));
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        ASSERT_NO_FATAL_FAILURE(test::showActive(window));
        spinFor(1300);
    }

    QQuickItem* find(const QString& name) const {
        return Scene::findItem(window->contentItem(), name);
    }
    bool shown(const QString& name) const {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QString textOf(QQuickItem* item, const char* child = nullptr) const {
        if (item && child) item = Scene::findItem(item, QString::fromLatin1(child));
        return item ? item->property("text").toString() : QString();
    }
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        QTest::mouseClick(window, Qt::LeftButton, {}, Scene::centre(item));
        QCoreApplication::processEvents();
    }
    void grab(const char* state) {
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        spinFor(200);
        window->grabWindow().save(dir +
                                  QStringLiteral("/lock-road-%1.png").arg(QLatin1String(state)));
    }
    void type(const char* field, const QString& text) {
        QQuickItem* input = Scene::findItem(find(QString::fromLatin1(field)), "fieldInput");
        ASSERT_NO_FATAL_FAILURE(click(input));
        test::typeText(window, text);
    }
    // The e-mail and password road, up to the hub's answer to the login.
    void signInWithPassword() {
        ASSERT_TRUE(shown("lockPasswordTab"));
        ASSERT_NO_FATAL_FAILURE(type("lock-identifier", QStringLiteral("player@example.com")));
        ASSERT_NO_FATAL_FAILURE(type("lock-password", QStringLiteral("player-pass")));
        click(find("lock-login"));
        ASSERT_TRUE(waitUntil([&] { return !rig.hub.framesOf("login").isEmpty(); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return !c->busy(); }, 10000));
    }
    int newsAsks(const char* path) const { return rig.cloud.count("GET", QLatin1String(path)); }
    // The wall clock moved to this time of today, as a time correction would.
    void setWallTime(QTime time) {
        const QDateTime now = rig.clock.now();
        rig.clock.shiftWall(now.msecsTo(QDateTime(now.date(), time)));
    }
    // The dashboard of a home view that has just opened, for the visit'th time: it asked the
    // cloud for the news once more, its clock shows the agent's time and ticks, and it greets
    // the customer by name for the hour with the cafe's name below.
    void expectLiveDashboard(int visit) {
        ASSERT_TRUE(waitUntil([&] { return shown("dashboard"); }));
        ASSERT_TRUE(waitUntil(
            [&] {
                return newsAsks("/content?take=10") == visit && newsAsks("/stories") == visit &&
                       newsAsks("/promo-banners") == visit;
            },
            10000))
            << "visit " << visit << ": " << newsAsks("/content?take=10");
        QQuickItem* clock = find("dashClock");
        ASSERT_TRUE(clock);
        QObject* face = clock->property("face").value<QObject*>();
        ASSERT_TRUE(face);
        for (int i = 0; i < 2; ++i) {
            second();
            const QDateTime now = rig.clock.now();
            EXPECT_EQ(face->property("time").toDateTime().toSecsSinceEpoch(),
                      now.toSecsSinceEpoch());
            EXPECT_EQ(face->property("text").toString(),
                      faDigits(now.toString(QStringLiteral("HH:mm"))));
        }
        const std::pair<QTime, QString> hours[] = {
            {QTime(4, 59), texts::dashNight}, {QTime(5, 0), texts::dashMorning},
            {QTime(12, 0), texts::dashNoon},  {QTime(17, 0), texts::dashEvening},
            {QTime(20, 0), texts::dashNight}, {QTime(9, 30), texts::dashMorning}};
        for (const auto& [time, words] : hours) {
            setWallTime(time);
            second();
            EXPECT_EQ(textOf(find("dashGreeting")), words + QStringLiteral("، سارا"))
                << time.toString().toStdString();
        }
        EXPECT_EQ(textOf(find("dashSubtitle")),
                  QStringLiteral("گیم‌نت آرش") + texts::dashSubtitleTail);
    }
    // Time goes on a second at a time, with the hub's answers to the link's pings let in.
    void second() {
        rig.clock.advance(1000);
        spinFor(2);
    }
    void seconds(int n) {
        for (int i = 0; i < n; ++i) second();
    }

    test::SigninRig rig;
    AgentController* c = nullptr;
    std::unique_ptr<AgentApp> app;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
};

TEST_F(LockRoadTest, FromTheSmsCodeToTheTimeUpLock) {
    ASSERT_NO_FATAL_FAILURE(showShell());
    ASSERT_TRUE(shown("lockScreen"));
    EXPECT_EQ(textOf(find("link-pill"), "pillText"), texts::lockLinkOnline);

    // The SMS tab, a number typed in Persian digits, one tap on send.
    click(Scene::findItem(find("lock-tabs"), "tab1"));
    ASSERT_TRUE(waitUntil([&] { return shown("lock-phone"); }));
    spinFor(300);
    test::typeText(window, QStringLiteral("۰۹۱۲ ۳۴۵ ۶۷۸۹"));
    click(find("lock-send"));
    ASSERT_TRUE(waitUntil([&] { return shown("lock-otp"); }, 10000));
    const auto asked = rig.cloud.requestsTo("POST", "/auth/otp/request");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().body, R"({"phone":"09123456789"})");
    EXPECT_EQ(textOf(find("lock-resend"), "linkLabel"), texts::lockResendIn("۶۰"));
    second();
    EXPECT_EQ(textOf(find("lock-resend"), "linkLabel"), texts::lockResendIn("۵۹"));
    spinFor(300);
    grab("code");

    // The fifth digit submits: one signed login frame carries the cloud's ticket.
    test::typeText(window, QStringLiteral("12345"));
    ASSERT_TRUE(waitUntil([&] { return !rig.hub.framesOf("login").isEmpty(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !c->busy(); }, 10000));
    EXPECT_EQ(rig.hub.framesOf("login").size(), 1);
    EXPECT_EQ(rig.hub.framesOf("login").first().d().value("ticket").toString(), "t-1");
    EXPECT_EQ(rig.hub.badFrames(), 0);
    EXPECT_EQ(rig.cloud.requestsTo("POST", "/auth/otp/verify").first().body,
              R"({"phone":"09123456789","code":"12345"})");

    // The hub opens the session; the customer leaves the launcher and the chip counts down.
    rig.hub.sendSigned(
        "state",
        {{"mode", "active"}, {"rem", 303}, {"bal", 45000}, {"cust", "سارا"}, {"dev", "PC-07"}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
    c->enterWindows();
    ASSERT_TRUE(waitUntil([&] { return shown("sessionChip"); }));
    QQuickItem* chip = find("sessionChip");
    QQuickItem* time = find("chipTime");
    ASSERT_TRUE(chip && time);
    EXPECT_EQ(time->property("text").toString(), formatHms(303));
    EXPECT_EQ(chip->property("status").toString(), "normal");
    for (qint64 left = 302; left >= 300; --left) {
        second();
        EXPECT_EQ(time->property("text").toString(), formatHms(left));
    }
    EXPECT_EQ(chip->property("status").toString(), "warning");
    grab("chip-warning");
    seconds(240);
    EXPECT_EQ(time->property("text").toString(), formatHms(60));
    EXPECT_EQ(chip->property("status").toString(), "critical");
    grab("chip-critical");

    // At 0 the agent locks with the time-up banner.
    seconds(60);
    ASSERT_TRUE(waitUntil([&] { return shown("lockScreen"); }));
    EXPECT_EQ(c->view(), AgentView::Locked);
    EXPECT_TRUE(c->isOnline());
    spinFor(300);
    EXPECT_TRUE(shown("lock-reason"));
    EXPECT_EQ(textOf(find("lockReasonText")), texts::lockTimeUp);
    grab("time-up");
}

TEST_F(LockRoadTest, EveryNewHomeViewOpensOnALiveDashboard) {
    rig.cloud.answer(
        "GET", "/content?take=10",
        test::CloudAnswer::json(
            200, R"({"items":[{"type":"NEWS","title":"جام گیم‌نت‌ها از فردا",)"
                 R"("excerpt":"ثبت‌نام تیم‌ها در Hub باز است"}]})"));
    rig.cloud.answer("GET", "/stories", test::CloudAnswer::json(200, "[]"));
    rig.cloud.answer("GET", "/promo-banners", test::CloudAnswer::json(200, "[]"));
    ASSERT_NO_FATAL_FAILURE(showShell());
    ASSERT_NO_FATAL_FAILURE(signInWithPassword());
    rig.hub.sendSigned("state", {{"mode", "active"},
                                 {"rem", 7200},
                                 {"bal", 45000},
                                 {"cust", "سارا"},
                                 {"dev", "PC-07"},
                                 {"gn", "گیم‌نت آرش"}});
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }, 10000));
    ASSERT_NO_FATAL_FAILURE(expectLiveDashboard(1));
    const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        window->resize(size);
        spinFor(1500);  // the cards' pictures and the news fade in
        window->grabWindow().save(dir +
                                  QStringLiteral("/first-dashboard-%1.png").arg(size.width()));
    }
    window->resize(1920, 1080);

    // Out to Windows and back through the chip: a new home view, and its dashboard is live too.
    c->enterWindows();
    ASSERT_TRUE(waitUntil([&] { return shown("sessionChip"); }));
    spinFor(300);
    click(find("chip-home"));
    ASSERT_TRUE(waitUntil([&] { return c->view() == AgentView::Home; }));
    ASSERT_NO_FATAL_FAILURE(expectLiveDashboard(2));
}

}  // namespace
}  // namespace quillarene
