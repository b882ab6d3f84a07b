/*
 * Checks the game page from its pure helpers up to its link with the controller. The helpers for
 * layout, media slots and texts are tested as tables. The form is tested against a local fake
 * cloud: show() takes an item and an optional entry, uses any cached detail at once, and fetches
 * the fresh one by the entry's slug. Held answers let a test look at the page between request and
 * reply. The last test reaches the same state by item id, with the controller supplying both the
 * item and the library.
 */
#include "features/game_detail/game_detail_form.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "base/preferences.h"
#include "core/catalogue/game_art_library.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller_deps.h"
#include "core/runtime/config.h"
#include "lan/models.h"
#include "support/catalogue_controller.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/fake_process_runner.h"
#include "support/wait.h"

namespace quillarene {

using test::CloudAnswer;
using test::FakeCloud;
using test::waitUntil;

namespace {

// The id follows from the app id, so a launch of app 570 is expected to report "steam:570".
LaunchItem steamItem(const QString& name, qint64 appId) {
    LaunchItem i;
    i.id = QStringLiteral("steam:") + QString::number(appId);
    i.name = name;
    i.steamAppId = appId;
    return i;
}

// The title is the slug in capitals, so a test can tell whether the page shows the entry's title
// or the item's own name.
GameInfo info(const QString& slug, QStringList shots = {}) {
    GameInfo g;
    g.slug = slug;
    g.title = slug.toUpper();
    g.screenshots = std::move(shots);
    return g;
}

// Builds one cloud reply. Without a trailer the field is an explicit null, and rows can be "[]"
// for a game without requirements. The trailer has no "hls" field, which a later test relies on.
QByteArray detailJson(bool trailer, const QByteArray& rows = R"([{"label":"OS","value":"Win"}])") {
    QByteArray t =
        trailer ? R"({"name":"T","poster":"https://p/t.jpg","mp4":"https://m/t.mp4"})" : "null";
    return R"({"steamInfo":{"trailer":)" + t + R"(,"requirements":{"minimum":)" + rows +
           R"(,"recommended":[]}},"ratingAvg":3.6,"ratingCount":1234})";
}

}  // namespace

// Each side is the window less 56, kept within 560 to 1300 wide and 440 to 780 high. The lower
// limit wins even over the window: a height of 400 still gives 440. Compact goes by the dialog's
// width, not the window's: 955 gives 899 and is compact, 956 gives 900 and is not.
TEST(DetailLayout, DialogSizeFollowsTheWindow) {
    const struct {
        double w, h;
        double width, height;
        bool compact;
    } rows[] = {
        {900, 700, 844, 644, true},     {955, 700, 899, 644, true},     {956, 700, 900, 644, false},
        {1356, 836, 1300, 780, false},  {2560, 1440, 1300, 780, false}, {600, 400, 560, 440, true},
        {1920, 1080, 1300, 780, false}, {1280, 720, 1224, 664, false},
    };
    for (const auto& row : rows) {
        const auto l = DetailLayout::forWindow(row.w, row.h);
        EXPECT_EQ(l.width, row.width) << row.w;
        EXPECT_EQ(l.height, row.height) << row.h;
        EXPECT_EQ(l.compact, row.compact) << row.w;
    }
}

// A trailer takes slot 0 and moves the pictures on by one, so with three shots and a trailer slot
// 2 is picture 1. With no shots one picture slot remains for the hero art. The selection is
// clamped to the slots (7 of 3 becomes 2, -4 becomes 0), and image -1 means that the trailer is
// showing.
TEST(DetailMedia, SlotsPutTheTrailerFirst) {
    const struct {
        int shots;
        bool trailer;
        int selected;
        int count, shown, image;
        bool showTrailer;
    } rows[] = {
        {0, true, 0, 2, 0, -1, true},                                  // trailer and the hero art
        {0, true, 1, 2, 1, 0, false},  {1, false, 0, 1, 0, 0, false},  // one picture: no strip
        {3, false, 7, 3, 2, 2, false},                                 // clamped
        {3, true, 2, 4, 2, 1, false},  {3, true, -4, 4, 0, -1, true}, {0, false, 3, 1, 0, 0, false},
    };
    for (const auto& row : rows) {
        const auto m = DetailMedia::of(row.shots, row.trailer, row.selected);
        EXPECT_EQ(m.slotCount, row.count);
        EXPECT_EQ(m.shown, row.shown);
        EXPECT_EQ(m.imageIndex, row.image);
        EXPECT_EQ(m.showTrailer, row.showTrailer);
    }
}

// Labels are matched without their outer spaces, and one without a translation is shown as it
// came.
TEST(DetailTexts, RequirementLabelsStarsAndRating) {
    const struct {
        const char* label;
        const char* shown;
    } labels[] = {
        {"Memory ", "حافظه (RAM)"},
        {" OS", "سیستم‌عامل"},
        {"Storage", "فضای ذخیره‌سازی"},
        {"Sound Card", "کارت صدا"},
        {"Additional Notes", "توضیحات تکمیلی"},
        {"DirectX", "DirectX"},
        {"VR Support", "VR Support"},
    };
    for (const auto& row : labels)
        EXPECT_EQ(requirementLabel(QString::fromUtf8(row.label)), QString::fromUtf8(row.shown));

    // The stars follow the average rounded to the nearest half: 3.6 gives 3.5, 4.75 gives 5, and
    // 1.24 gives 1. The text is rounded separately to one decimal, so 4.75 reads 4.8 beside five
    // full stars.
    const struct {
        double avg;
        const char* stars;
        const char* text;
    } ratings[] = {
        {3.6, "full full full half outline", "۳٫۶"},
        {5.0, "full full full full full", "۵٫۰"},
        {0.2, "outline outline outline outline outline", "۰٫۲"},
        {4.75, "full full full full full", "۴٫۸"},
        {1.24, "full outline outline outline outline", "۱٫۲"},
    };
    for (const auto& row : ratings) {
        EXPECT_EQ(ratingStars(row.avg).join(' '), row.stars) << row.avg;
        EXPECT_EQ(ratingText(row.avg), QString::fromUtf8(row.text)) << row.avg;
    }
}

// Member order matters. The libraries keep using the client, preferences and clock they are built
// on, and the form uses both libraries through plain pointers, so each is declared after what it
// needs and destroyed before it.
class GameDetailFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud.listen());
        // The base must point at the fake cloud before any test calls show(), which may send a
        // request straight away.
        Endpoints::setApiBase(cloud.baseUrl());
        api.setTimeouts({2000, 2000, 2000});
        art = std::make_unique<GameArtLibrary>(api, prefs, artDir.path());
        library = std::make_unique<GameInfoLibrary>(api, *art, prefs, clock);
        form.setArtLibrary(art.get());
        form.setGameInfo(library.get());
    }
    // Runs even when a test stops at a failed assertion, so the fake cloud's address does not
    // carry over to the next test.
    void TearDown() override { Endpoints::setApiBase(QString()); }

    FakeCloud cloud;
    ApiClient api;
    MemoryPreferences prefs;
    QTemporaryDir artDir;
    std::unique_ptr<GameArtLibrary> art;
    test::FakeClock clock;
    std::unique_ptr<GameInfoLibrary> library;
    GameDetailForm form;
};

// Without an entry there is no slug to ask for, so the page never enters the loading state and is
// built from the item alone.
TEST_F(GameDetailFormTest, WithoutInformationOnlyTheItemShows) {
    form.show(steamItem("Half-Life", 70), std::nullopt);
    EXPECT_EQ(form.title(), "Half-Life");
    EXPECT_EQ(form.description(), "توضیحی برای این برنامه ثبت نشده است.");
    EXPECT_TRUE(form.tags().isEmpty());
    ASSERT_EQ(form.facts().size(), 1);
    EXPECT_EQ(form.facts()[0].toMap().value("label"), "نصب‌شده از");
    EXPECT_EQ(form.facts()[0].toMap().value("value"), "Steam");
    EXPECT_FALSE(form.loading());
    EXPECT_EQ(form.slotCount(), 1);
    // The media box shows the item's hero art.
    EXPECT_EQ(form.mainImageUrls(), form.heroUrls());
    EXPECT_TRUE(form.heroUrls().first().toString().endsWith("/steam/apps/70/library_hero.jpg"));
    // A stray request would arrive only after the event loop has turned, so the test waits a
    // little before it looks for one.
    test::spinFor(50);
    EXPECT_TRUE(cloud.requests().isEmpty());
}

TEST_F(GameDetailFormTest, TheCachedDetailShowsAtOnceAndTheFreshOneReplacesIt) {
    // The stored form is one object keyed by slug, with the detail under "d". It is written before
    // show(), which reads it at once.
    prefs.setValue(GameInfoLibrary::kDetailsKey,
                   QString::fromUtf8(R"({"hl":{"at":1,"d":)" + detailJson(false) + "}}"));
    CloudAnswer held = CloudAnswer::json(200, detailJson(true));
    // Holding the reply keeps the page in the state where the cached detail shows and the fresh
    // one is still on its way.
    held.hold = true;
    cloud.answer("GET", "/games/hl", held);
    QSignalSpy changed(&form, &GameDetailForm::changed);
    form.show(steamItem("hl", 220), info("hl"));
    EXPECT_TRUE(form.loading());
    EXPECT_TRUE(form.hasRequirements());
    EXPECT_FALSE(form.hasTrailer());
    EXPECT_FALSE(form.showLoadingRow());  // requirement rows are known already
    EXPECT_EQ(form.minimumRows()[0].toMap().value("label"), "سیستم‌عامل");
    EXPECT_EQ(form.ratingCountText(), "۱۲۳۴ رأی");
    EXPECT_EQ(form.slotCount(), 1);

    // The choice is kept as a slot number, not as a picture. Slot 0 is the hero art now and will
    // be the trailer once the reply is in.
    form.select(0);
    // The request must have reached the server before releaseHeld(), otherwise there would be
    // nothing to release.
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }));
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !form.loading(); }));
    // The trailer arrived: slot 0 becomes the trailer, and the hero art is the one picture.
    EXPECT_TRUE(form.hasTrailer());
    EXPECT_EQ(form.slotCount(), 2);
    EXPECT_TRUE(form.showTrailer());
    EXPECT_EQ(form.trailerSource(), "https://m/t.mp4");
    EXPECT_EQ(form.mediaKey(), "trailer:https://m/t.mp4");
    // The trailer view takes the trailer's JSON form and the raw poster fallbacks.
    EXPECT_EQ(form.trailerJson().value("mp4").toString(), "https://m/t.mp4");
    // The reply had no "hls" address, and the trailer's JSON carries that as null.
    EXPECT_TRUE(form.trailerJson().value("hls").isNull());
    EXPECT_EQ(form.trailerFallbackPosters().size(), form.heroUrls().size());
    const QVariantList thumbs = form.thumbs();
    ASSERT_EQ(thumbs.size(), 2);
    EXPECT_TRUE(thumbs[0].toMap().value("trailer").toBool());
    EXPECT_EQ(thumbs[0].toMap().value("urls").toList().first(), "https://p/t.jpg");
    EXPECT_EQ(thumbs[1].toMap().value("urls").toList(), form.heroUrls());
    EXPECT_EQ(form.shownTrailer(), form.trailerJson());
    form.select(1);
    EXPECT_FALSE(form.showTrailer());
    EXPECT_TRUE(form.shownTrailer().isEmpty());
    // The key counts pictures, not slots: slot 1 behind a trailer is picture 0. It differs from
    // the trailer's key, so a change of medium can be told from the key alone.
    EXPECT_EQ(form.mediaKey(), "shot:0");
    EXPECT_EQ(form.mainImageUrls(), form.heroUrls());
}

TEST_F(GameDetailFormTest, ANothingAnswerKeepsTheCachedDetailAndEndsLoading) {
    prefs.setValue(GameInfoLibrary::kDetailsKey,
                   QString::fromUtf8(R"({"hl":{"at":1,"d":)" + detailJson(true) + "}}"));
    // "No such game" is no reason to discard what is cached: the page stops loading and keeps the
    // trailer from the stored detail.
    cloud.answer("GET", "/games/hl", CloudAnswer::json(404, "{}"));
    form.show(steamItem("hl", 220), info("hl", {"/s/1.jpg"}));
    // The page is loading, but the cached requirement rows already fill the place where the
    // loading row would stand.
    EXPECT_FALSE(form.showLoadingRow());
    ASSERT_TRUE(waitUntil([&] { return !form.loading(); }));
    EXPECT_TRUE(form.hasTrailer());
    // The poster falls back to the first screenshot, made absolute under the API.
    EXPECT_EQ(form.posterFallbackUrls(), QVariantList({cloud.baseUrl() + "/s/1.jpg"}));

    // Nothing cached and a failing cloud: the loading row goes, nothing else shows.
    cloud.answer("GET", "/games/portal", CloudAnswer::json(500, "{}"));
    form.show(steamItem("Portal", 400), info("portal"));
    EXPECT_TRUE(form.showLoadingRow());
    ASSERT_TRUE(waitUntil([&] { return !form.loading(); }));
    EXPECT_FALSE(form.showLoadingRow());
    // The previous game had requirements and a rating, so this also shows that show() clears the
    // earlier page's detail.
    EXPECT_FALSE(form.hasRequirements());
    EXPECT_FALSE(form.hasUserRating());
}

// The first game's reply is held until the second page has finished loading, which forces the
// replies to arrive in the wrong order.
TEST_F(GameDetailFormTest, AnAnswerForAnEarlierPageIsDropped) {
    CloudAnswer held = CloudAnswer::json(200, detailJson(true));
    held.hold = true;
    cloud.answer("GET", "/games/first", held);
    cloud.answer("GET", "/games/second", CloudAnswer::json(200, detailJson(false, "[]")));
    form.show(steamItem("First", 1), info("first"));
    // Makes sure that the first request is really under way before the page moves on.
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }));
    form.show(steamItem("Second", 2), info("second"));
    ASSERT_TRUE(waitUntil([&] { return !form.loading(); }));
    cloud.releaseHeld();
    // The late reply is still stored in the library under its own slug. Waiting for that proves
    // that it was handled before the page is checked for no change.
    ASSERT_TRUE(waitUntil([&] { return library->cachedDetail("first").has_value(); }));
    EXPECT_EQ(form.title(), "SECOND");
    EXPECT_FALSE(form.hasTrailer());
}

TEST_F(GameDetailFormTest, TagsFactsAndTheLaunchAction) {
    // One relative address, one empty and one absolute, to cover all three forms at once.
    GameInfo g = info("dota", {"/a.jpg", "", "https://x/b.jpg"});
    g.criticRating = 90;
    g.adultContent = true;
    g.genres = {"MOBA", "Strategy"};
    g.developer = "Valve";
    g.publisher = "Valve";
    g.releaseDate = "2013-07-09";
    g.description = "<img src=http://x/y.png> a game";
    form.show(steamItem("Dota 2", 570), g);
    QStringList kinds;
    for (const QVariant& t : form.tags()) kinds << t.toMap().value("kind").toString();
    // The order is fixed: the critic rating, the adult mark, then one tag for each genre.
    EXPECT_EQ(kinds, QStringList({"rating", "adult", "genre", "genre"}));
    EXPECT_EQ(form.tags()[0].toMap().value("text"), "۹۰");
    EXPECT_EQ(form.tags()[1].toMap().value("text"), "+۱۸");
    // A publisher equal to the developer shows only the developer.
    QStringList labels;
    for (const QVariant& f : form.facts()) labels << f.toMap().value("label").toString();
    EXPECT_EQ(labels, QStringList({"سازنده", "سال انتشار", "نصب‌شده از"}));
    // Only the year of the release date is shown, in Persian digits.
    EXPECT_EQ(form.facts()[1].toMap().value("value"), "۲۰۱۳");
    // Shown without its tags, still as plain text.
    EXPECT_EQ(form.description(), "a game");
    // Empty screenshot texts are dropped: two pictures, no trailer, a strip of two.
    EXPECT_EQ(form.slotCount(), 2);
    form.select(1);
    // The empty text would have taken slot 1 had it been kept. An absolute address is passed on
    // unchanged.
    EXPECT_EQ(form.mainImageUrls(), QVariantList({"https://x/b.jpg"}));

    QSignalSpy launched(&form, &GameDetailForm::launchRequested);
    // The page starts nothing itself; it emits the item's id and leaves the launch to whoever is
    // connected.
    form.launch();
    ASSERT_EQ(launched.count(), 1);
    EXPECT_EQ(launched.first().first().toString(), "steam:570");
}

// The home screen names the item by id; the page finds it and its entry through the controller.
TEST_F(GameDetailFormTest, TheItemIsFoundByIdThroughTheController) {
    cloud.answer("POST", "/games/launcher-match",
                 CloudAnswer::json(200, R"([{"slug":"np","title":"Notepad Plus",
                                             "developer":"Don"}])"));
    cloud.answer("GET", "/games/np", CloudAnswer::json(200, detailJson(true)));
    auto shared = std::make_shared<GameInfoLibrary>(api, *art, prefs, clock);
    // The controller's rig takes over the shared pointer below, so a plain one is kept for the
    // checks; it is valid while the rig lives.
    GameInfoLibrary* lib = shared.get();
    test::CatalogueController rig(clock, std::move(shared));
    AgentController& controller = *rig.controller;
    rig.showNotepad();
    // The match comes back over the network, so the entry must be in the library before a page
    // looks for it.
    ASSERT_TRUE(waitUntil([&] { return lib->entryCount() > 0; }));

    GameDetailForm page;
    page.setArtLibrary(art.get());
    // The id is set first on purpose. Without a controller it cannot be resolved, so it is kept
    // and looked up once the controller arrives.
    page.setItemId("m:n");
    EXPECT_FALSE(page.hasItem());
    page.setController(&controller);
    ASSERT_TRUE(page.hasItem());
    // setGameInfo() was never called on this page, so the library can only have come from the
    // controller.
    EXPECT_EQ(page.gameInfo(), lib);
    EXPECT_TRUE(page.hasInfo());
    EXPECT_EQ(page.facts()[0].toMap().value("value"), "Don");
    ASSERT_TRUE(waitUntil([&] { return !page.loading(); }));
    EXPECT_TRUE(page.hasTrailer());
    // The same id again starts nothing new.
    page.setItemId("m:n");
    // A new fetch would set loading again at once, so reading it straight after the call is
    // enough.
    EXPECT_FALSE(page.loading());
}

}  // namespace quillarene
