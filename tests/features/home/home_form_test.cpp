// The home screen's state over a real controller whose clock the test moves: the session pill
// at the edges of its colours, the session's buttons, the exit question, the Steam prompt, the
// library badge, the hero's rotation and hover pin, and launching once.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/areas/launching.h"
#include "core/areas/topup_flow.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "core/steam/steam_link.h"
#include "features/home/home_form.h"
#include "game_share/library/app_launcher.h"
#include "lan/models.h"
#include "lan/topup.h"
#include "support/fake_clock.h"
#include "support/fake_process_runner.h"
#include "support/paired_agent.h"
#include "support/wait.h"

namespace quillarene {
namespace {

class HomeFormTest : public ::testing::Test {
protected:
    void make(bool shell = false) {
        // the hub port is never reached: the link goes at once
        AgentConfig config = test::pairedConfig(QStringLiteral("ab").repeated(16), "PC-7", 1,
                                                QStringLiteral("00ff"));
        ASSERT_TRUE(test::saveConfig(store, config, &clock));
        ControllerDeps deps;
        deps.store = &store;
        deps.clock = &clock;
        deps.deviceSettings = &devices;
        deps.launcher = &launcher;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;
        deps.shell = shell;
        controller = std::make_unique<AgentController>(deps);
        ASSERT_TRUE(test::startController(*controller, &clock));
        controller->disconnectHub();
        form = std::make_unique<HomeForm>();
        form->setController(controller.get());
    }
    void TearDown() override {
        form.reset();
        controller.reset();
    }

    void state(const QByteArray& json) {
        controller->onState(*AgentState::fromJson(QJsonDocument::fromJson(json).object()));
        QCoreApplication::processEvents();
    }
    // The manager's apps from the hub: n of them named "Game i".
    void apps(int n) {
        QJsonArray list;
        for (int i = 1; i <= n; ++i) {
            QJsonObject app{{"id", QString::number(i)},
                            {"name", QStringLiteral("Game %1").arg(i)},
                            {"exe", QStringLiteral("C:\\Games\\g%1.exe").arg(i)}};
            list << app;
        }
        const auto config = HubConfig::fromJson(QJsonObject{{"apps", list}});
        ASSERT_TRUE(config);
        controller->onConfig(*config);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    test::FakeClock clock;
    ConfigStore store{dir.filePath("agent.json"), clock};
    MemoryDeviceSettings devices;
    test::FakeProgramStarter starter;
    AppLauncher launcher{starter, [] { return false; }};
    std::unique_ptr<AgentController> controller;
    std::unique_ptr<HomeForm> form;
};

TEST_F(HomeFormTest, ThePillTurnsAtTheEdgesOfItsTimes) {
    make();
    struct Case {
        int remaining;
        const char* tone;
        bool urgent;
    };
    const Case cases[] = {{60, "danger", true},
                          {61, "warning", false},
                          {300, "warning", false},
                          {301, "accent", false}};
    for (const Case& c : cases) {
        state(QByteArray(R"({"mode":"active","cust":"Sara","bal":25000,"rem":)") +
              QByteArray::number(c.remaining) + "}");
        EXPECT_EQ(form->tone(), QString::fromLatin1(c.tone)) << c.remaining;
        EXPECT_EQ(form->urgent(), c.urgent) << c.remaining;
        EXPECT_EQ(form->timeIcon(), "hourglass_empty");
    }
    state(R"({"mode":"active","cust":"Sara","bal":25000,"rem":3725})");
    EXPECT_EQ(form->timeText(), QStringLiteral("۰۱:۰۲:۰۵"));
    EXPECT_EQ(form->customer(), "Sara");
    EXPECT_FALSE(form->balanceText().isEmpty());
    EXPECT_TRUE(form->hasBalance());
    EXPECT_TRUE(form->hasBalance());
}

TEST_F(HomeFormTest, WithoutAStateOrABalanceTheGuestHasNoTopupExitOrCredit) {
    make();
    EXPECT_EQ(form->customer(), QStringLiteral("مهمان"));
    EXPECT_EQ(form->timeIcon(), "timer");
    EXPECT_EQ(form->tone(), "accent");
    EXPECT_EQ(form->timeText(), QStringLiteral("۰۰:۰۰:۰۰"));
    EXPECT_FALSE(form->hasBalance());
    EXPECT_FALSE(form->hasBalance());
    EXPECT_TRUE(form->balanceText().isEmpty());

    state(R"({"mode":"active","cust":"  ","rem":900})");  // no balance, a blank name
    EXPECT_EQ(form->customer(), QStringLiteral("مهمان"));
    EXPECT_FALSE(form->hasBalance());
    EXPECT_FALSE(form->hasBalance());
    EXPECT_TRUE(form->balanceText().isEmpty());
}

TEST_F(HomeFormTest, TheShellFlagHidesWindowsEvenInDeveloperMode) {
    make(false);
    EXPECT_TRUE(form->showWindows());
    form.reset();
    controller.reset();
    make(true);
    EXPECT_FALSE(form->showWindows());
}

TEST_F(HomeFormTest, ThePendingTopupRelabelsTheButton) {
    make();
    state(R"({"mode":"active","bal":25000,"rem":900})");
    EXPECT_EQ(form->topupLabel(), QStringLiteral("شارژ اعتبار"));
    const auto pending = TopupStatus::fromJson(
        QJsonDocument::fromJson(
            R"({"id":"t","stage":"waiting-cashier","amount":50000,"via":"cashier"})")
            .object());
    ASSERT_TRUE(pending);
    controller->topups()->setStatus(*pending);
    EXPECT_EQ(form->topupLabel(), QStringLiteral("در حال شارژ…"));
    EXPECT_TRUE(form->hasBalance());
}

TEST_F(HomeFormTest, TheExitQuestionOutlivesATabSwitchAndOfflineYesSaysSo) {
    make();
    state(R"({"mode":"active","bal":25000,"rem":900})");
    QSignalSpy toasts(form.get(), &HomeForm::errorToast);
    form->askExit();
    form->setPage(HomePage::Library);
    form->setPage(HomePage::Settings);
    EXPECT_TRUE(form->exitConfirm());
    form->answerExit(false);
    EXPECT_FALSE(form->exitConfirm());
    EXPECT_EQ(toasts.count(), 0);

    // The hub link is down: "بله" cannot end the session, and says so.
    ASSERT_FALSE(controller->isOnline());
    form->askExit();
    form->answerExit(true);
    EXPECT_FALSE(form->exitConfirm());
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts[0][0].toString(),
              QStringLiteral("اتصال به صندوق برقرار نیست؛ لطفاً به صندوق مراجعه کنید"));
    form->answerExit(true);  // no question open: nothing
    EXPECT_EQ(toasts.count(), 1);
}

TEST_F(HomeFormTest, TheSteamPromptShowsOnTheLibraryUntilLater) {
    make();
    struct Case {
        SteamLinkState state;
        bool prompt;
    };
    const Case cases[] = {
        {SteamLinkState::checking, false},   {SteamLinkState::notInstalled, false},
        {SteamLinkState::stopped, true},     {SteamLinkState::signedOut, true},
        {SteamLinkState::noInternet, false}, {SteamLinkState::ready, false}};
    for (const Case& c : cases) {
        SteamLink link;
        link.state = c.state;
        controller->steamLink()->set(link);
        form->setPage(HomePage::Library);
        EXPECT_EQ(form->steamPromptShown(), c.prompt) << int(c.state);
        form->setPage(HomePage::Dashboard);
        EXPECT_FALSE(form->steamPromptShown());
        form->setPage(HomePage::Settings);
        EXPECT_FALSE(form->steamPromptShown());
    }
    SteamLink out;
    out.state = SteamLinkState::signedOut;
    controller->steamLink()->set(out);
    form->setPage(HomePage::Library);
    QSignalSpy asks(form.get(), &HomeForm::steamConnectRequested);
    form->connectSteam();
    EXPECT_EQ(asks.count(), 1);
    form->dismissSteamPrompt();
    EXPECT_FALSE(form->steamPromptShown());
    form->setPage(HomePage::Dashboard);
    form->setPage(HomePage::Library);
    EXPECT_FALSE(form->steamPromptShown());
    // The next home screen starts afresh.
    HomeForm next;
    next.setController(controller.get());
    next.setPage(HomePage::Library);
    EXPECT_TRUE(next.steamPromptShown());
    EXPECT_EQ(HomeForm().page(), HomePage::Dashboard);
}

TEST_F(HomeFormTest, TheBadgeCountsEveryItemWhateverTheSearchOrFilter) {
    make();
    state(R"({"mode":"active","rem":900})");
    apps(5);
    EXPECT_EQ(form->libraryBadge(), QStringLiteral("۵"));
    form->setSearch("Game 3");
    form->setFilter(LibraryFilter::Apps);
    EXPECT_EQ(form->libraryBadge(), QStringLiteral("۵"));
    EXPECT_TRUE(form->hasItems());
}

TEST_F(HomeFormTest, HoverPinsTheHeroAndReleaseWaitsSixSecondsThenRotationResumes) {
    make();
    state(R"({"mode":"active","rem":900})");
    apps(5);  // no Steam ids, no catalogue: the hero rotates over the first three
    ASSERT_TRUE(form->heroShown());
    EXPECT_EQ(form->heroId(), "m:1");
    clock.advance(HomeForm::kHeroMs);
    EXPECT_EQ(form->heroId(), "m:2");

    form->hover("m:5");  // not one of the three: the hero shows it all the same
    EXPECT_EQ(form->heroId(), "m:5");
    clock.advance(3 * HomeForm::kHeroMs);
    EXPECT_EQ(form->heroId(), "m:5");  // frozen while hovered
    EXPECT_EQ(form->heroIndex(), 1);

    form->hover("");
    clock.advance(HomeForm::kReleaseMs - 1);
    EXPECT_EQ(form->heroId(), "m:5");
    form->hover("m:4");  // a new hover within the 6 s cancels the release
    form->hover("");
    clock.advance(HomeForm::kReleaseMs - 1);
    EXPECT_EQ(form->heroId(), "m:4");
    clock.advance(1);
    EXPECT_EQ(form->heroId(), "m:2");  // released: the index where it stopped
    // The timer began with the screen; its next tick moves the index on.
    const int index = form->heroIndex();
    clock.advance(HomeForm::kHeroMs);
    EXPECT_EQ(form->heroIndex(), index + 1);

    // A search hides the hero; blanks do not.
    form->setSearch("   ");
    EXPECT_TRUE(form->heroShown());
    form->setSearch("Game");
    EXPECT_FALSE(form->heroShown());
}

TEST_F(HomeFormTest, ADoubleLaunchStartsOnceAndTheItemLeadsTheRecentList) {
    make();
    state(R"({"mode":"active","rem":900})");
    apps(3);
    form->launch("m:2");
    form->launch("m:2");
    form->launch("m:3");
    EXPECT_TRUE(test::waitUntil([&] {
        clock.advance(0);
        return !form->launching();
    }));
    ASSERT_EQ(starter.calls().size(), 1);
    EXPECT_EQ(starter.calls()[0].program, "C:\\Games\\g2.exe");
    EXPECT_EQ(controller->view(), AgentView::Active);
    ASSERT_FALSE(controller->recentItems().isEmpty());
    EXPECT_EQ(controller->recentItems().first().id, "m:2");
    form->launch("missing");
    EXPECT_FALSE(form->launching());
}

TEST_F(HomeFormTest, SectionsBecomeRowsOfTheWidthsColumns) {
    make();
    state(R"({"mode":"active","rem":900})");
    apps(20);
    form->setLibraryWidth(1840);  // (1840 + 20) / 204 = 9 columns
    EXPECT_EQ(form->columns(), 9);
    const auto& rows = form->rows()->rows();
    // The head, then the applications: a header and three rows of 9, 9 and 2 cards (no
    // recent before a launch).
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].kind, "head");
    EXPECT_EQ(rows[1].kind, "section");
    EXPECT_EQ(rows[1].count, QStringLiteral("۲۰"));
    EXPECT_EQ(rows[2].cards.size(), 9);
    EXPECT_EQ(rows[4].cards.size(), 2);
    const QVariantMap first = rows[2].cards[0].toMap();
    EXPECT_EQ(first.value("name").toString(), "Game 1");
    EXPECT_EQ(first.value("rating").toInt(), -1);
    form->setFilter(LibraryFilter::Games);  // the manager's apps are no games
    ASSERT_EQ(form->rows()->rows().size(), 2);
    EXPECT_EQ(form->rows()->rows()[1].kind, "notFound");
    EXPECT_TRUE(form->nothingFound());
}

TEST_F(HomeFormTest, ACardKeepsItsKeyWhileItsRecordStaysAndOnlyChangedRowsNotify) {
    make();
    state(R"({"mode":"active","rem":900})");
    apps(30);
    form->setLibraryWidth(1840);  // 9 columns
    auto keysOf = [&](int row) { return form->rows()->rows()[row].keys; };
    ASSERT_EQ(form->rows()->rows().size(), 6);  // head, section, 9 + 9 + 9 + 3
    const QStringList firstRow = keysOf(2);
    ASSERT_EQ(firstRow.size(), 9);
    // A key leads to its card's record.
    EXPECT_EQ(form->cardFor(firstRow[0]).value("name").toString(), "Game 1");
    EXPECT_EQ(form->rows()->rows()[2].cards[0].toMap(), form->cardFor(firstRow[0]));
    EXPECT_TRUE(form->cardFor(QStringLiteral("nothing")).isEmpty());

    QList<int> changed;
    QObject::connect(form->rows(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         for (int r = first.row(); r <= last.row(); ++r) changed << r;
                     });
    // A search that keeps every item changes no row but the section's count stays too.
    form->setSearch(QStringLiteral("GAME"));
    EXPECT_TRUE(changed.isEmpty());
    // "game 1": 1 and 10 to 19 stay. The first card keeps its key (its slot need not look
    // again); the others in that row are new.
    form->setSearch(QStringLiteral("game 1"));
    const QStringList narrowed = keysOf(2);
    ASSERT_EQ(narrowed.size(), 9);
    EXPECT_EQ(narrowed[0], firstRow[0]);
    EXPECT_EQ(form->cardFor(narrowed[1]).value("name").toString(), "Game 10");
    // Only the count and the rows that changed notify; the head does not.
    EXPECT_FALSE(changed.contains(0));
    EXPECT_TRUE(changed.contains(1));
    // Back again: the same keys as before.
    form->setSearch({});
    EXPECT_EQ(keysOf(2), firstRow);
    // Persian digits and letter forms fold in the query as before.
    form->setSearch(QStringLiteral("۱۰"));
    ASSERT_EQ(form->rows()->rows().size(), 3);
    EXPECT_EQ(form->cardFor(keysOf(2)[0]).value("name").toString(), "Game 10");
}

}  // namespace
}  // namespace quillarene
