// Nothing a customer must read or press lies under another item: the lock screen with its
// banner, cards, notice and featured game's credit, the national-ID form, the home pages with
// the hub's message strip, and the dialogs, through the real shell at the three window sizes a
// cafe's screens come in and in both themes; no button's text is cut short there, and every
// text stands out from what is drawn behind it. Each state leaves a picture and its item tree
// in the gallery.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "features/dashboard/dashboard_form.h"
#include "features/home/home_form.h"
#include "features/lock/lock_form.h"
#include "features/shell/agent_app.h"
#include "lan/models.h"
#include "support/lock_activity.h"
#include "support/shell_window.h"
#include "support/signin_rig.h"
#include "ui/backdrops/living_backdrop.h"
#include "ui/contrast_check.h"
#include "ui/cover_check.h"
#include "ui/item_tree.h"
#include "ui/scene.h"
#include "ui/style/palette_scope.h"

namespace quillarene {
namespace {

using test::CloudAnswer;
using test::Scene;
using test::spinFor;
using test::waitUntil;

const QSize kSizes[] = {{1920, 1080}, {1280, 720}, {1000, 500}};
const ThemeId kThemes[] = {ThemeId::hubDark, ThemeId::hubLight};

// Each size in each theme, the theme shown.
struct Look {
    ThemeId theme;
    QSize size;
    std::string name() const {
        return std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " +
               themeIdName(theme).toStdString();
    }
};
std::vector<Look> looks() {
    std::vector<Look> out;
    for (ThemeId theme : kThemes)
        for (const QSize size : kSizes) out.push_back({theme, size});
    return out;
}

class ScreenCoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
        ASSERT_TRUE(source.listen());
        test::answerNever(source);
    }
    void TearDown() override {
        root.reset();
        app.reset();
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
    }

    // The agent on the lock screen in a shell window of the first size.
    void start() {
        ASSERT_TRUE(rig.start());
        app = test::appOver(rig);
        root = test::createShellWindow(engine, app.get(), kSizes[0], QStringLiteral("CoverScene"));
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        ASSERT_NO_FATAL_FAILURE(test::showActive(window));
    }
    AgentController* c() const { return app->controller(); }
    void resize(QSize size) {
        window->resize(size);
        spinFor(1300);  // entrances and the layout settle
    }
    QQuickItem* item(const char* name) const {
        return Scene::findItem(window->contentItem(), QString::fromLatin1(name));
    }
    // The covers of what is on screen now, each named; the state's picture in the gallery.
    void expectNothingCovered(const QString& state, QQuickItem* only = nullptr) {
        spinFor(400);
        const QString base = QStringLiteral("cover-%1-%2x%3%4")
                                 .arg(state)
                                 .arg(window->width())
                                 .arg(window->height())
                                 .arg(AnimatedPaletteScope::application().isDark() ? "" : "-light");
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        window->grabWindow().save(dir + QLatin1Char('/') + base + ".png");
        test::dumpItemTree(window, base + ".txt");
        for (const test::Cover& cover : test::findCovers(window, only))
            ADD_FAILURE() << base.toStdString() << ": " << cover.describe().toStdString();
        expectNoButtonTextCut(base, only);
        for (const test::SmallText& small : test::findSmallTexts(window, only))
            ADD_FAILURE() << base.toStdString() << ": " << small.describe().toStdString();
        for (const test::LowContrast& faint : test::findLowContrast(window, only))
            ADD_FAILURE() << base.toStdString() << ": " << faint.describe().toStdString();
    }
    void expectNoButtonTextCut(const QString& base, QQuickItem* only) {
        for (const test::Elision& cut : test::findElidedButtonTexts(window, only))
            ADD_FAILURE() << base.toStdString() << ": " << cut.describe().toStdString();
    }
    void runCopy() {
        c()->runCopyJob(test::copyOfQuillQuest(source.port(), rig.clock.now()));
        ASSERT_TRUE(waitUntil([&] { return !c()->copyGameNameText().isEmpty(); }));
    }

    test::FakeCloud source;
    test::SigninRig rig;
    std::unique_ptr<AgentApp> app;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
};

TEST_F(ScreenCoverTest, NothingCoversTheLockTheHomePagesOrTheDialogs) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(runCopy());
    c()->setUpdateProgress(test::updateAt42Percent(), true);
    HubConfig config;
    config.wx = test::sunnyTehran(rig.clock.now());
    config.gn = QStringLiteral("Arena");
    c()->onConfig(config);

    for (const Look& look : looks()) {
        SCOPED_TRACE(look.name());
        AnimatedPaletteScope::application().show(look.theme);
        const QSize size = look.size;
        rig.hub.sendSigned("state", {{"mode", "paused"}, {"dev", "PC-07"}});
        ASSERT_TRUE(waitUntil([&] { return c()->view() == AgentView::Locked; }, 10000));
        resize(size);
        // The banner, the cards, a notice and a featured game with its credit.
        auto* backdrop = item("lockBackdrop");
        ASSERT_TRUE(backdrop);
        auto* living = backdrop->property("model").value<LivingBackdropState*>();
        ASSERT_TRUE(living);
        living->setCounter(1);
        c()->showMessage(QStringLiteral("زمان شما رو به پایان است"));
        ASSERT_TRUE(waitUntil([&] { return item("creditChip") && item("lock-toast"); }));
        spinFor(1000);
        expectNothingCovered("lock");

        QMetaObject::invokeMethod(app.get(), "showAdminDialog");
        QObject* admin = root->findChild<QObject*>(QStringLiteral("adminDialog"));
        ASSERT_TRUE(admin);
        ASSERT_TRUE(waitUntil([&] { return admin->property("opened").toBool(); }));
        expectNothingCovered("lock-admin");
        QMetaObject::invokeMethod(admin, "close");
        ASSERT_TRUE(waitUntil([&] { return !admin->property("visible").toBool(); }));

        rig.hub.sendSigned("state",
                           {{"mode", "active"}, {"cust", "Sara"}, {"bal", 85000}, {"rem", 3725}});
        ASSERT_TRUE(waitUntil([&] { return item("homeScreen") != nullptr; }, 10000));
        auto* home = item("homeScreen")->property("form").value<HomeForm*>();
        ASSERT_TRUE(home);
        // Steam open but signed out, with a sign-in saved here: both of the card's buttons.
        DashboardForm* dash = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (dash = root->findChild<DashboardForm*>()) != nullptr; }));
        dash->setSteamSource([] {
            DashboardSteam steam{true, true, false};
            steam.hasKey = true;
            steam.savedHere = true;
            return steam;
        });
        c()->showMessage(QStringLiteral("۱۰ دقیقه تا پایان نشست مانده است"));
        for (HomePage page : {HomePage::Dashboard, HomePage::Library, HomePage::Settings}) {
            home->setPage(page);
            spinFor(900);
            expectNothingCovered(QStringLiteral("home-page%1").arg(int(page)));
        }
        QObject* topup = root->findChild<QObject*>(QStringLiteral("homeTopup"));
        ASSERT_TRUE(topup);
        QMetaObject::invokeMethod(topup, "open");
        ASSERT_TRUE(waitUntil([&] { return topup->property("opened").toBool(); }));
        expectNothingCovered("home-topup");
        QMetaObject::invokeMethod(topup, "close");
        ASSERT_TRUE(waitUntil([&] { return !topup->property("visible").toBool(); }));
    }
}

TEST_F(ScreenCoverTest, NothingCoversTheNationalIdForm) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(runCopy());
    c()->showMessage(QStringLiteral("زمان شما رو به پایان است"));
    rig.cloud.answer("GET", "/users/me/national-id", CloudAnswer::json(200, R"({"has":false})"));
    auto* form = item("lockScreen")->property("form").value<LockForm*>();
    ASSERT_TRUE(form);
    form->setIdentifier("ali@example.ir");
    form->setPassword("pw");
    form->submitPassword();
    ASSERT_TRUE(waitUntil([&] { return c()->nationalIdPending(); }, 10000));
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.name());
        AnimatedPaletteScope::application().show(look.theme);
        const QSize size = look.size;
        resize(size);
        QQuickItem* overlay = item("nationalIdOverlay");
        ASSERT_TRUE(overlay && overlay->isVisible());
        // The form covers the lock screen on purpose: what it shows is looked at.
        expectNothingCovered("national-id", overlay);
    }
}

}  // namespace
}  // namespace quillarene
