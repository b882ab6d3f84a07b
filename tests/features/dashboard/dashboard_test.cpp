// The dashboard's services and form over a scripted sampler, a held hardware query and a fake
// clock.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <deque>

#include "core/catalogue/featured_games.h"
#include "core/cloud/endpoints.h"
#include "core/steam/steam_link.h"
#include "features/dashboard/dashboard_form.h"
#include "features/dashboard/dashboard_services.h"
#include "features/dashboard/dashboard_texts.h"
#include "game_share/library/launch_list.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::CloudAnswer;
using test::FakeClock;
using test::FakeCloud;
using test::waitUntil;

// Keeps every query until the test answers it.
class HeldRunner final : public ProcessRunner {
public:
    // The program, arguments and timeout are ignored; only the completion and its context are
    // queued. Nothing is called back from here, so a query stays in flight until answer() is
    // called.
    void run(const QString&, const QStringList&, int, QObject* context, Done done) override {
        ++calls;
        pending.emplace_back(QPointer<QObject>(context), std::move(done));
    }
    // Answers the oldest held query first. With nothing pending the assertion fails and leaves
    // this method only, so the calling test carries on.
    void answer(const QByteArray& output, bool started = true) {
        ASSERT_FALSE(pending.empty());
        auto [context, done] = std::move(pending.front());
        // The entry leaves the queue before its completion runs, so a completion that starts
        // another query finds the queue already in order.
        pending.pop_front();
        // A context destroyed in the meantime has cleared its QPointer, and the completion is then
        // skipped.
        if (context) done(ProcessResult{started, false, 0, output, {}});
    }
    std::deque<std::pair<QPointer<QObject>, Done>> pending;
    int calls = 0;
};

// Never answers: the network figures stay empty.
class SilentProbe final : public TelemetryExtra {
public:
    // Drops the callback without calling it, so a collection begun here never completes.
    void collect(QObject*, std::function<void(std::optional<QJsonObject>)>) override { ++calls; }
    int calls = 0;
};

// A core count that differs from the thread count makes the "8C/16T" row show that both are read.
// ramBytes is 16 × 1024³.
const QByteArray kHardware =
    R"({"cpu":"Test CPU 9000","cores":8,"threads":16,"ramBytes":17179869184,"os":"Microsoft Windows 11 Pro"})";

// Only the load figures and the uptime in seconds vary. The fixed 16384 is what the RAM row shows
// as "16 GB" (16384 / 1024) while the hardware has not been read.
SystemSample sample(int cpu, int ram, qint64 up = 3600) {
    return SystemSample{cpu, ram, 16384, 100, 500, up};
}

// Owns what the services borrow. The folder, clock and runner are declared before the services and
// so outlive them. A page from page() holds plain pointers into the rig and must be destroyed
// first, which holds for a local declared after the rig.
struct Rig {
    Rig() {
        // Nothing leaves the machine: a test without a cloud of its own points at a closed port.
        if (Endpoints::apiBase() == QLatin1String(Endpoints::kDefaultApiBase)) {
            // Reached only while the default base is in force. A test with its own FakeCloud must
            // therefore set the base before it builds the Rig, and that address is then kept.
            Endpoints::setApiBase(QStringLiteral("http://127.0.0.1:1"));
            closedBase = true;
        }
        auto s = std::make_unique<MemorySystemSampler>(sample(10, 40));
        // Ownership moves into the PerfMonitor below, so the plain pointer is taken first. It is
        // valid only as long as the services live.
        sampler = s.get();
        auto perf =
            std::make_unique<PerfMonitor>(std::move(s), std::make_unique<SilentProbe>(), clock);
        auto reader =
            std::make_unique<HardwareReader>(dir.filePath("hardware.json"), clock, runner);
        services = std::make_unique<DashboardServices>(std::move(reader), std::move(perf),
                                                       std::make_unique<NewsFeed>(clock));
    }
    std::unique_ptr<DashboardForm> page() {
        auto form = std::make_unique<DashboardForm>();
        form->setClock(&clock);
        // The clock and services go in before componentComplete(), because the page is already
        // running and sampling when that call returns.
        form->setServices(services.get());
        form->componentComplete();
        return form;
    }
    ~Rig() {
        // The services go while the closed address is still set, so nothing they do on the way out
        // can reach the default one.
        services.reset();
        if (closedBase) Endpoints::setApiBase(QString());
    }
    // Remembers that this rig changed the base, so the destructor leaves an address set by the
    // test alone.
    bool closedBase = false;
    QTemporaryDir dir;
    FakeClock clock;
    HeldRunner runner;
    MemorySystemSampler* sampler = nullptr;
    std::unique_ptr<DashboardServices> services;
};

}  // namespace

// The reader passes its query to the runner within loadHardware() and completes within answer(),
// so no event loop has to turn between the steps.
TEST(DashboardServices, HardwareIsReadOnceAndASecondAskWhileReadingGetsNoCallback) {
    Rig rig;
    int first = 0, second = 0, third = 0;
    rig.services->loadHardware([&] { ++first; });
    EXPECT_TRUE(rig.services->loadingHardware());
    rig.services->loadHardware([&] { ++second; });
    ASSERT_EQ(rig.runner.calls, 1);
    rig.runner.answer(kHardware);
    EXPECT_EQ(first, 1);
    // A caller that asks during a read is not queued; it has to follow the services' state or
    // their hardwareChanged signal.
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(rig.services->loadingHardware());
    ASSERT_TRUE(rig.services->hardware());
    EXPECT_EQ(rig.services->hardware()->cpu, QString("Test CPU 9000"));
    rig.services->loadHardware([&] { ++third; });
    // With the inventory cached, the callback is not called either. A caller must look at
    // hardware() first and not wait for a completion.
    EXPECT_EQ(third, 0);
    EXPECT_EQ(rig.runner.calls, 1);
}

// A failed read leaves a set optional holding an empty HardwareInfo, which keeps "read, nothing
// found" apart from "not read yet". Because the optional is set, the second ask starts no query.
TEST(DashboardServices, AFailedReadCachesTheEmptyInventoryAndIsNotRetried) {
    Rig rig;
    int done = 0;
    rig.services->loadHardware([&] { ++done; });
    rig.runner.answer({}, false);
    EXPECT_EQ(done, 1);
    ASSERT_TRUE(rig.services->hardware());
    EXPECT_TRUE(rig.services->hardware()->isEmpty());
    rig.services->loadHardware([&] { ++done; });
    EXPECT_EQ(rig.runner.calls, 1);
}

// The completion is taken out of the queue by hand, since HeldRunner::answer() would skip it
// silently if the context had gone and the test would then prove nothing about dispose().
TEST(DashboardServices, AReadEndingAfterDisposeIsDropped) {
    Rig rig;
    int done = 0;
    QSignalSpy changed(rig.services.get(), &DashboardServices::hardwareChanged);
    rig.services->loadHardware([&] { ++done; });
    rig.services->dispose();
    // Disposing the services also disposes the two parts they own.
    EXPECT_TRUE(rig.services->news()->disposed());
    EXPECT_TRUE(rig.services->perf()->disposed());
    // The query's own context (the reader) still lives; the completion is dropped all the same.
    auto [context, answer] = std::move(rig.runner.pending.front());
    // A live context shows that the drop below is the work of the services, not of the QPointer
    // check.
    ASSERT_TRUE(context);
    answer(ProcessResult{true, false, 0, kHardware, {}});
    EXPECT_EQ(done, 0);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(rig.services->hardware());
}

TEST(DashboardForm, SamplingRunsOnlyWhileShownAndHardwareIsReadOnceAcrossTwoVisits) {
    FakeCloud cloud;
    ASSERT_TRUE(cloud.listen());
    // Set before the Rig is built, so the rig keeps this cloud instead of the closed port.
    Endpoints::setApiBase(cloud.baseUrl());
    Rig rig;
    // The monitor belongs to the services, not to a page, so its histories carry over from the
    // first visit to the second.
    PerfMonitor* perf = rig.services->perf();
    {
        auto page = rig.page();
        EXPECT_TRUE(page->running());
        EXPECT_TRUE(perf->started());
        rig.runner.answer(kHardware);
        rig.clock.advance(3000);
        // One sample at the start and one for each of the three seconds: 1 + 3 = 4.
        EXPECT_EQ(perf->cpuHistory().size(), 4);
        // The news request runs over a real local socket, so it needs the event loop; advancing
        // the fake clock would not bring it about.
        ASSERT_TRUE(waitUntil([&] { return cloud.count("GET", "/content?take=10") == 1; }));

        // Leaving the tab stops the sampling; the histories stay.
        page->setShown(false);
        EXPECT_FALSE(perf->started());
        const int samples = rig.sampler->samples();
        rig.clock.advance(10000);
        EXPECT_EQ(rig.sampler->samples(), samples);
        EXPECT_EQ(perf->cpuHistory().size(), 4);
    }
    // A new page: news again, the monitor again, no second hardware read.
    auto again = rig.page();
    EXPECT_TRUE(perf->started());
    ASSERT_TRUE(waitUntil([&] { return cloud.count("GET", "/content?take=10") == 2; }));
    rig.clock.advance(1000);
    // The four kept samples, one taken as the monitor starts again, and one after the second: 4 +
    // 1 + 1 = 6.
    EXPECT_EQ(perf->cpuHistory().size(), 6);
    EXPECT_EQ(rig.runner.calls, 1);
    EXPECT_EQ(again->hardwareRows().first().value, QString("Test CPU 9000 · 8C/16T"));
    // Destroying the page must stop the sampling as well, without a setShown(false) before it.
    again.reset();
    EXPECT_FALSE(perf->started());
    Endpoints::setApiBase(QString());
}

// Each change of greeting is tested on both sides: 4/5, 11/12, 16/17 and 19/20. Night spans
// midnight, so it covers 20 to 23 as well as 0 to 4.
TEST(DashboardForm, GreetingByHour) {
    const QList<std::pair<int, QString>> cases{{0, texts::dashNight},    {4, texts::dashNight},
                                               {5, texts::dashMorning},  {11, texts::dashMorning},
                                               {12, texts::dashNoon},    {16, texts::dashNoon},
                                               {17, texts::dashEvening}, {19, texts::dashEvening},
                                               {20, texts::dashNight},   {23, texts::dashNight}};
    for (const auto& [hour, text] : cases) EXPECT_EQ(DashboardForm::greetingAt(hour), text) << hour;
}

// Units are cut, not rounded: 3599 s is 59 full minutes. From one hour on, hours and minutes show,
// even zero minutes. From one day on, the minutes give way to days and hours: 90000 = 86400 +
// 3600.
TEST(DashboardForm, UptimeText) {
    const QList<std::pair<qint64, QString>> cases{
        {0, "۰ دقیقه"},
        {3599, "۵۹ دقیقه"},
        {3600, "۱ ساعت و ۰ دقیقه"},
        {7260, "۲ ساعت و ۱ دقیقه"},
        {90000, "۱ روز و ۱ ساعت"},
    };
    for (const auto& [s, text] : cases) EXPECT_EQ(DashboardForm::formatUptime(s), text) << s;
}

TEST(DashboardForm, PingGauges) {
    struct Case {
        // No stat at all means nothing has been measured yet and shows "…". A stat without a time
        // means that no reply came and shows "—".
        std::optional<PingStat> stat;
        QString tone, number, lossTone, lossText;
        double value;
    };
    // The ping turns to warning at 60 and to danger at 150. The loss tone uses the exact share,
    // not the rounded text: 49 of 1000 is 4.9%, shown as 5% but still a warning, while 1 of 20 is
    // exactly 5% and a danger. Nothing sent counts as 0% and must not divide by zero. The gauge
    // value is the time over 250 and is not capped: 400 gives 1.6.
    const QList<Case> cases{
        {std::nullopt, "textDim", "…", "success", "پکت‌لاست …", 0},
        {PingStat{std::nullopt, 10, 10}, "textDim", "—", "danger", "پکت‌لاست ۱۰۰٪", 0},
        {PingStat{59, 10, 0}, "success", "۵۹", "success", "پکت‌لاست ۰٪", 59 / 250.0},
        {PingStat{60, 1000, 49}, "warning", "۶۰", "warning", "پکت‌لاست ۵٪", 60 / 250.0},
        {PingStat{149, 20, 1}, "warning", "۱۴۹", "danger", "پکت‌لاست ۵٪", 149 / 250.0},
        {PingStat{150, 0, 0}, "danger", "۱۵۰", "success", "پکت‌لاست ۰٪", 150 / 250.0},
        {PingStat{400, 4, 0}, "danger", "۴۰۰", "success", "پکت‌لاست ۰٪", 400 / 250.0},
    };
    for (const Case& c : cases) {
        const QVariantMap g = DashboardForm::gauge(c.stat);
        SCOPED_TRACE(c.number.toStdString());
        EXPECT_EQ(g["tone"].toString(), c.tone);
        EXPECT_EQ(g["number"].toString(), c.number);
        EXPECT_EQ(g["lossTone"].toString(), c.lossTone);
        EXPECT_EQ(g["lossText"].toString(), c.lossText);
        EXPECT_DOUBLE_EQ(g["value"].toDouble(), c.value);
    }
}

TEST(DashboardForm, HardwareRows) {
    HardwareInfo full;
    full.cpu = "Ryzen 7";
    // The thread count is left unset, so the row repeats the cores: "8C/8T".
    full.cores = 8;
    full.gpus = {"RTX 3070", "Radeon Vega"};
    // Sizes are rounded to whole gigabytes: 31.9 becomes 32, 1000.2 becomes 1000 and 499.6 becomes
    // 500.
    full.ramGb = 31.9;
    full.os = "Windows 11 Pro";
    full.disks = {{"Samsung 980", 1000.2}, {"WD Blue", 499.6}};
    const SystemSample s = sample(5, 20, 90000);
    struct Case {
        const char* name;
        std::optional<HardwareInfo> info;
        std::optional<SystemSample> sample;
        // In row order: processor, graphics, memory, disks, system, and the uptime, which exists
        // only when there is a sample. An unset optional is a row without a value, which differs
        // from the "—" that the graphics and disk rows show after an empty read.
        QList<std::optional<QString>> values;
    };
    // Memory comes from the inventory when it has a figure and from the sample otherwise: "full"
    // shows 32 GB although its sample says 16.
    const QList<Case> cases{
        {"not read",
         std::nullopt,
         std::nullopt,
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"not read, sampled",
         std::nullopt,
         s,
         {std::nullopt, std::nullopt, "16 GB", std::nullopt, std::nullopt, "۱ روز و ۱ ساعت"}},
        {"failed",
         HardwareInfo{},
         std::nullopt,
         {std::nullopt, "—", std::nullopt, "—", std::nullopt}},
        {"full",
         full,
         s,
         {"Ryzen 7 · 8C/8T", "RTX 3070 + Radeon Vega", "32 GB",
          "Samsung 980 1000GB · WD Blue 500GB", "Windows 11 Pro", "۱ روز و ۱ ساعت"}},
    };
    for (const Case& c : cases) {
        const QList<HardwareRow> rows = DashboardForm::hardwareRowsFor(c.info, c.sample);
        // Asserted, not just expected, because the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(rows.size(), c.values.size()) << c.name;
        for (qsizetype i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].value, c.values[i]) << c.name;
        // The sixth row is the uptime, a Persian sentence, so it must not be forced left to right.
        if (rows.size() == 6) EXPECT_FALSE(rows[5].ltr);
    }
}

TEST(DashboardForm, SteamCardStates) {
    struct Case {
        const char* name;
        DashboardSteam steam;
        QString title, subtitle, tone;
        QStringList chips;
        bool connect, settings;
        QString settingsLabel;
    };
    DashboardSteam signedIn{true, true, true, "gamer42"};
    // Still signed in and with an account, so the case proves that restoring takes precedence over
    // both.
    DashboardSteam restoring = signedIn;
    restoring.restoring = true;
    DashboardSteam open{true, true, false};
    open.hasKey = true;
    DashboardSteam closedSaved{true, false, false};
    closedSaved.hasKey = true;
    closedSaved.savedHere = true;
    DashboardSteam cloud = signedIn;
    // Without an account name the subtitle falls back to a general text.
    cloud.account.reset();
    // Saved in the cloud but not on this PC, so both chips appear and the button still says
    // "secure" rather than "manage".
    cloud.savedInCloud = true;
    cloud.hasKey = true;
    // Connect is offered only in the signed-out cases. Chips and the settings button appear only
    // in the cases with a key.
    const QList<Case> cases{
        {"signed in",
         signedIn,
         texts::dashSteamSignedIn,
         "gamer42",
         "success",
         {},
         false,
         false,
         {}},
        {"restoring",
         restoring,
         texts::dashSteamRestoring,
         texts::dashSteamRestoringSub,
         "accentDeep",
         {},
         false,
         false,
         {}},
        {"open",
         open,
         texts::dashSteamOff,
         texts::dashSteamOpenSignedOut,
         "warning",
         {texts::dashChipNotSaved},
         true,
         true,
         texts::dashSteamSecure},
        {"closed, saved here",
         closedSaved,
         texts::dashSteamOff,
         texts::dashSteamSignInHint,
         "warning",
         {texts::dashChipHere},
         true,
         true,
         texts::dashSteamManage},
        {"cloud",
         cloud,
         texts::dashSteamSignedIn,
         texts::dashSteamAccount,
         "success",
         {texts::dashChipCloud, texts::dashChipNotSaved},
         false,
         true,
         texts::dashSteamSecure},
    };
    DashboardForm form;
    DashboardSteam current;
    // The source is asked again on each read, so assigning current is enough to move the form to
    // the next case.
    form.setSteamSource([&] { return current; });
    for (const Case& c : cases) {
        current = c.steam;
        const QVariantMap card = form.steamCard();
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(form.steamShown());
        EXPECT_EQ(card["title"].toString(), c.title);
        EXPECT_EQ(card["subtitle"].toString(), c.subtitle);
        EXPECT_EQ(card["tone"].toString(), c.tone);
        QStringList chips;
        for (const QVariant& chip : card["chips"].toList())
            chips << chip.toMap()["text"].toString();
        EXPECT_EQ(chips, c.chips);
        EXPECT_EQ(card["showConnect"].toBool(), c.connect);
        EXPECT_EQ(card["showSettings"].toBool(), c.settings);
        // The label has no meaning while its button is hidden, so it is compared only when the
        // button shows.
        if (c.settings) EXPECT_EQ(card["settingsLabel"].toString(), c.settingsLabel);
    }
    current = DashboardSteam{};
    EXPECT_FALSE(form.steamShown());
}

TEST(DashboardForm, NewsDotsAndArtCycle) {
    Rig rig;
    auto page = rig.page();
    // Six house slides until the cloud answers.
    EXPECT_EQ(page->slideCount(), 6);
    EXPECT_EQ(page->dotCount(), 6);
    // The slider wraps: after six steps over six slides the index is 6 mod 6 = 0. Only the fake
    // clock moves here, so no event loop runs in which a cloud answer could change the slides.
    for (int i = 0; i < 6; ++i) rig.clock.advance(DashboardForm::kNewsMs);
    EXPECT_EQ(page->newsIndex(), 0);
    EXPECT_EQ(page->slide()["title"].toString(), NewsFeed::houseSlides().first().title);
    EXPECT_EQ(page->newsAccent(), QColor::fromRgba(0xFF7C5CFF));
    rig.clock.advance(DashboardForm::kNewsMs);
    EXPECT_EQ(page->newsAccent(), QColor::fromRgba(0xFF22D3EE));

    // The art: offset 0 shows game 0, then 3; four ticks on, 12 mod 11 = 1.
    EXPECT_EQ(DashboardForm::artGameIndex(0, 0), 0);
    EXPECT_EQ(DashboardForm::artGameIndex(0, 1), 3);
    // The first argument is the place in the row and the second the tick, which moves each place
    // on by three: 3 + 1 × 3 = 6.
    EXPECT_EQ(DashboardForm::artGameIndex(3, 1), 6);
    EXPECT_EQ(DashboardForm::artGameIndex(0, 4), 1);
    // Read instead of assumed, since the news steps above moved the same clock and may have turned
    // the art too.
    const int tick = page->artTick();
    rig.clock.advance(DashboardForm::kArtMs);
    EXPECT_EQ(page->artTick(), tick + 1);
    EXPECT_EQ(page->artGame(0)["appId"].toLongLong(),
              featuredGames().at(DashboardForm::artGameIndex(0, tick + 1)).appId);

    // The clock and the news slider stop with the page.
    page->setShown(false);
    const int index = page->newsIndex();
    rig.clock.advance(DashboardForm::kNewsMs * 3);
    EXPECT_EQ(page->newsIndex(), index);
}

TEST(DashboardForm, TwentySlidesShowTwelveDotsAndTheThirteenthLightsTheFirst) {
    FakeCloud cloud;
    ASSERT_TRUE(cloud.listen());
    Endpoints::setApiBase(cloud.baseUrl());
    // Thirty items are more than the page takes; it keeps 20. Only the titles are given, which is
    // enough for an item to become a slide.
    QByteArray items = "{\"items\":[";
    for (int i = 0; i < 30; ++i)
        items += (i ? ",{\"title\":\"t" : "{\"title\":\"t") + QByteArray::number(i) + "\"}";
    items += "]}";
    // Registered before the page exists, because the page asks for its news as soon as it is
    // complete.
    cloud.answer("GET", "/content?take=10", CloudAnswer::json(200, items));
    Rig rig;
    auto page = rig.page();
    // The count starts at the six house slides, so reaching 20 shows that the cloud's list has
    // replaced them.
    ASSERT_TRUE(waitUntil([&] { return page->slideCount() == 20; }));
    EXPECT_EQ(page->dotCount(), 12);
    for (int i = 0; i < 12; ++i) rig.clock.advance(DashboardForm::kNewsMs);
    EXPECT_EQ(page->newsIndex(), 12);
    // The dots repeat every twelve slides: 12 mod 12 = 0.
    EXPECT_EQ(page->activeDot(), 0);
    // Eight more steps make 20, and 20 mod 20 brings the slider back to the first slide.
    for (int i = 0; i < 8; ++i) rig.clock.advance(DashboardForm::kNewsMs);
    EXPECT_EQ(page->newsIndex(), 0);
    Endpoints::setApiBase(QString());
}

TEST(DashboardForm, APolicyBlockedFeaturedGameIsNeitherShownAsInstalledNorStarted) {
    const qint64 dota = featuredGames().at(0).appId;
    const qint64 cs = featuredGames().at(1).appId;
    auto steamItem = [](const QString& id, qint64 appId) {
        LaunchItem item;
        item.id = id;
        item.name = id;
        item.target = "steam://rungameid/" + QString::number(appId);
        item.steamAppId = appId;
        item.kind = "game";
        item.cat = "game";
        return item;
    };
    // Two items share the first app id, and the second game is on the PC but will be blocked.
    const QList<LaunchItem> scanned{steamItem("steam:570", dota), steamItem("steam:730", cs),
                                    steamItem("steam:570b", dota)};
    SteamPolicy policy;
    policy.blocked = {cs};
    DashboardForm form;
    // The policy is captured by reference and the list is built anew on every call, so a later
    // change to the policy reaches the form without any signal.
    form.setItemSource([&] { return buildLaunchList({}, policy, scanned, std::nullopt, {}); });
    QSignalSpy launched(&form, &DashboardForm::launchRequested);

    const QVariantList games = form.topGames();
    ASSERT_EQ(games.size(), 11);
    EXPECT_TRUE(games[0].toMap()["installed"].toBool());
    // The later item of the same app id wins.
    EXPECT_EQ(games[0].toMap()["itemId"].toString(), "steam:570b");
    EXPECT_FALSE(games[1].toMap()["installed"].toBool());
    // The third game was never scanned, so it is not installed for a different reason than the
    // blocked one.
    EXPECT_FALSE(games[2].toMap()["installed"].toBool());
    EXPECT_EQ(games[0].toMap()["rankText"].toString(), "#۱");
    EXPECT_EQ(games[10].toMap()["rankText"].toString(), "#۱۱");

    EXPECT_FALSE(form.launchGame(1));
    EXPECT_FALSE(form.launchGame(2));
    // The list has indexes 0 to 10, so 11 is the first one outside it and must be refused, not
    // looked up.
    EXPECT_FALSE(form.launchGame(11));
    EXPECT_EQ(launched.size(), 0);
    EXPECT_TRUE(form.launchGame(0));
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched[0][0].toString(), "steam:570b");

    // Blocked after the strip was built: the tap is refused.
    policy.blocked = {cs, dota};
    // The launch checks the current items again and does not rely on what topGames() returned
    // earlier.
    EXPECT_FALSE(form.launchGame(0));
    EXPECT_EQ(launched.size(), 1);
}

TEST(DashboardForm, WideFromTenFifty) {
    DashboardForm form;
    form.setPageWidth(1050);
    EXPECT_TRUE(form.wide());
    form.setPageWidth(1049.9);
    EXPECT_FALSE(form.wide());
}

}  // namespace quillarene

namespace quillarene {

// steamOf() reads properties by name, so the compiler cannot notice a renamed one. The first half
// checks the names against the real controller, the second the values read through them.
TEST(DashboardForm, SteamIsReadFromTheControllersOwnFields) {
    // The names the page reads are the controller's.
    const QMetaObject& meta = AgentController::staticMetaObject;
    // indexOfProperty() gives -1 for an unknown name, so any index from 0 up means that the
    // property exists.
    for (const char* name : {"steamStatus", "steamBusy", "steamRestoring", "hasVaultKey",
                             "steamSaved", "steamCloudSaved"})
        EXPECT_GE(meta.indexOfProperty(name), 0) << name;
    EXPECT_GE(meta.indexOfMethod("connectSteam()"), 0);

    SteamStatus status;
    status.installed = true;
    status.running = true;
    status.signedIn = true;
    status.account = QStringLiteral("gamer42");
    // A plain QObject is enough: setting an undeclared name creates a dynamic property, which
    // property() reads like a declared one.
    QObject controller;
    controller.setProperty("steamStatus", QVariant::fromValue(status));
    controller.setProperty("steamRestoring", false);
    controller.setProperty("hasVaultKey", true);
    controller.setProperty("steamSaved", true);
    controller.setProperty("steamCloudSaved", false);
    controller.setProperty("steamBusy", true);
    const DashboardSteam s = DashboardForm::steamOf(&controller);
    EXPECT_TRUE(s.installed && s.running && s.signedIn);
    EXPECT_EQ(s.account, QString("gamer42"));
    EXPECT_TRUE(s.hasKey);
    EXPECT_TRUE(s.savedHere);
    EXPECT_FALSE(s.savedInCloud);
    EXPECT_TRUE(s.busy);
    EXPECT_FALSE(s.restoring);

    // A PC without Steam, or no controller at all: no Steam row.
    EXPECT_FALSE(DashboardForm::steamOf(nullptr).installed);
    // A controller without these properties yields invalid variants, which must end as "not
    // installed" and not as an error.
    QObject bare;
    EXPECT_FALSE(DashboardForm::steamOf(&bare).installed);
}

}  // namespace quillarene
