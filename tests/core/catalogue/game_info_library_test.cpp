/*
 * These tests first check how catalogue entries, trailers and details are read from JSON and
 * written back, then drive a GameInfoLibrary against a fake cloud, a fake clock and an in-memory
 * preference store. A list of launch items becomes a request with a signature, the match answer
 * fills a stored catalogue, and lookups read that catalogue by Steam id or title. Details take a
 * separate path, one GET per slug with its own cache. The fixture's preferences outlive each
 * library, so building a second library in one test stands for a restart. Time moves only when a
 * test moves the clock, which makes the expiry limits exact to the millisecond.
 */
#include "core/catalogue/game_info_library.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "base/preferences.h"
#include "core/catalogue/game_art_library.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller.h"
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

constexpr qint64 kHourMs = 3600LL * 1000;
// Answers are scripted, counted and read back under this one path, so it must equal the path the
// library posts to.
const QString kMatch = QStringLiteral("/games/launcher-match");

// Without a Steam id the item can be matched by name only.
LaunchItem item(const QString& name, std::optional<qint64> steamAppId = std::nullopt) {
    LaunchItem i;
    i.id = QStringLiteral("id:") + name;
    i.name = name;
    i.steamAppId = steamAppId;
    return i;
}

// Text that does not parse, or whose top level is not an object, gives an empty object, so a typo
// in a literal shows up as missing members.
QJsonObject objectOf(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// Anything that is not an array is written as an object, so a plain number or string would come
// out as "{}".
QByteArray compact(const QJsonValue& v) {
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// The trailer name is the marker by which a test tells one answer from another. The https address
// is needed too, because a trailer without a usable source is dropped on reading.
QByteArray detailBody(const QString& trailerName) {
    return compact(QJsonObject{
        {"steamInfo",
         QJsonObject{
             {"trailer", QJsonObject{{"name", trailerName}, {"mp4", "https://cdn.example/t.mp4"}}},
             {"requirements",
              QJsonObject{
                  {"minimum", QJsonArray{QJsonObject{{"label", "OS"}, {"value", "Windows 10"}}}},
                  {"recommended", QJsonArray{}}}}}},
        {"ratingAvg", 4.2},
        {"ratingCount", 12}});
}

}  // namespace

// ---- records ----

TEST(GameInfoRecord, ReadsEachMemberAsTheCatalogueGivesIt) {
    // Most members here have an awkward type or value on purpose. A fractional id is cut (570.9
    // gives 570), empty text counts as missing, screenshots lose the empty string and the number,
    // a plain string is not accepted as a genre list, and the text "true" is not the boolean true.
    const GameInfo info = GameInfo::fromJson(objectOf(R"({
        "slug":"dota-2","title":"Dota 2","steamAppId":570.9,"description":"",
        "coverImageUrl":"/media/c.jpg","screenshots":["a","",3,"b"],"genres":"MOBA",
        "developer":"Valve","publisher":null,"releaseDate":"2013-07-09",
        "criticRating":89.5,"adultContent":"true"})"));
    EXPECT_EQ(info.slug, "dota-2");
    EXPECT_EQ(info.steamAppId, 570);
    EXPECT_EQ(info.description, std::nullopt);
    EXPECT_EQ(info.coverImageUrl, "/media/c.jpg");
    EXPECT_EQ(info.screenshots, QStringList({"a", "b"}));
    EXPECT_TRUE(info.genres.isEmpty());
    EXPECT_EQ(info.developer, "Valve");
    EXPECT_EQ(info.publisher, std::nullopt);
    // The rating is rounded, unlike the Steam id: 89.5 gives 90.
    EXPECT_EQ(info.criticRating, 90);
    EXPECT_FALSE(info.adultContent);
    EXPECT_EQ(info.releaseYear(), 2013);
    // Twelve keys in field order, none as null, and the same entry read back.
    EXPECT_EQ(info.toJson().toCompactJson(),
              R"({"slug":"dota-2","title":"Dota 2","steamAppId":570,"description":null,)"
              R"("coverImageUrl":"/media/c.jpg","screenshots":["a","b"],"genres":[],)"
              R"("developer":"Valve","publisher":null,"releaseDate":"2013-07-09",)"
              R"("criticRating":90,"adultContent":false})");
    // Writing and reading must be inverses, since the catalogue is stored in this form and read
    // back by the next library.
    EXPECT_EQ(GameInfo::fromJson(info.toJson().toJsonObject()), info);
    // Halves round away from zero, so -2.5 gives -3; adding 0.5 and taking the floor would give
    // -2.
    EXPECT_EQ(
        GameInfo::fromJson(objectOf(R"({"criticRating":-2.5,"adultContent":true})")).criticRating,
        -3);
}

TEST(GameInfoRecord, ReleaseYearReadsIsoDatesOnly) {
    // A date has to be valid as a whole: "2013-13-01" gives no year although its first four
    // characters look like one.
    const struct {
        const char* date;
        std::optional<int> year;
    } rows[] = {
        {"2013-07-09", 2013},
        {"2004-11-16T00:00:00Z", 2004},
        {"2019-03-01T10:20:30.123+03:30", 2019},
        {"July 9, 2013", std::nullopt},
        {"2013-13-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        GameInfo info;
        // For the empty row releaseDate stays unset, so that row covers a missing date rather than
        // an empty one.
        if (*row.date) info.releaseDate = QString::fromLatin1(row.date);
        EXPECT_EQ(info.releaseYear(), row.year) << row.date;
    }
}

TEST(GameDetailRecord, TrailersKeepOnlyWebAddresses) {
    const struct {
        const char* json;
        bool exists;
        const char* source;
    } rows[] = {
        {R"({"name":"T","poster":"https://p/x.jpg"})", false, ""},
        {R"({"mp4":"ftp://x/t.mp4","webm":"file:///c/t.webm","hls":"javascript:x"})", false, ""},
        {R"({"mp4":"HTTPS://x/t.mp4"})", false, ""},
        {R"({"hls":"https://x/t.m3u8","webm":"http://x/t.webm"})", true, "http://x/t.webm"},
        {R"({"hls":"https://x/t.m3u8","webm":"https://x/t.webm","mp4":"https://x/t.mp4"})", true,
         "https://x/t.mp4"},
        {R"({"hls":"https://x/t.m3u8","name":7})", true, "https://x/t.m3u8"},
    };
    for (const auto& row : rows) {
        const auto t = GameTrailer::fromJson(objectOf(row.json));
        ASSERT_EQ(t.has_value(), row.exists) << row.json;
        if (t) EXPECT_EQ(t->source(), row.source) << row.json;
    }
    // An address given as a bare string is not a trailer; an object is required.
    EXPECT_FALSE(GameTrailer::fromJson(QJsonValue("https://x/t.mp4")));
}

TEST(GameDetailRecord, RowsRatingsAndTheCachedFormRoundTrip) {
    // A requirement row needs a value but not a label: "Memory" with an empty value is dropped,
    // while a missing or numeric label becomes an empty one. An element that is not an object is
    // skipped, and a list given as an object reads as empty.
    const GameDetail d = GameDetail::fromJson(objectOf(R"({
        "steamInfo":{"trailer":{"name":"Launch","poster":"https://p/1.jpg","mp4":"https://m/1.mp4"},
                     "requirements":{"minimum":[{"label":"OS","value":"Win 10"},
                                                {"label":"Memory","value":""},
                                                {"value":"DirectX 11"},
                                                {"label":3,"value":"x"}, "row"],
                                     "recommended":{"label":"OS"}}},
        "ratingAvg":0})"));
    ASSERT_TRUE(d.trailer);
    EXPECT_EQ(d.trailer->poster, "https://p/1.jpg");
    EXPECT_EQ(d.minimum, QList<ReqRow>({{"OS", "Win 10"}, {"", "DirectX 11"}, {"", "x"}}));
    EXPECT_TRUE(d.recommended.isEmpty());
    // An average of 0 means no rating, whereas a missing count is simply 0.
    EXPECT_EQ(d.ratingAvg, std::nullopt);
    EXPECT_EQ(d.ratingCount, 0);
    EXPECT_TRUE(d.hasRequirements());
    EXPECT_EQ(GameDetail::fromJson(d.toJson().toJsonObject()), d);
    // The hls address was not in the input, and it is written as null rather than left out.
    EXPECT_TRUE(d.toJson().toCompactJson().startsWith(
        R"({"steamInfo":{"trailer":{"name":"Launch","poster":"https://p/1.jpg","hls":null,)"));

    const GameDetail bare =
        GameDetail::fromJson(objectOf(R"({"ratingAvg":3.6,"ratingCount":7.8})"));
    EXPECT_EQ(bare.ratingAvg, 3.6);
    // The count is cut, not rounded: 7.8 gives 7.
    EXPECT_EQ(bare.ratingCount, 7);
    EXPECT_FALSE(bare.hasRequirements());
    EXPECT_EQ(
        bare.toJson().toCompactJson(),
        R"({"steamInfo":{"trailer":null,"requirements":null},"ratingAvg":3.6,"ratingCount":7})");
    // A steamInfo of the wrong type and a negative average are both ignored, which leaves a
    // default detail.
    EXPECT_EQ(GameDetail::fromJson(objectOf(R"({"steamInfo":[],"ratingAvg":-1})")), GameDetail());
}

TEST(GameInfoRequest, SignatureSortsIdsAndNames) {
    // The signature is the sorted ids, a bar, then the trimmed lower-case names joined by bars.
    // Ids sort as numbers and lose duplicates, so 10, 9, 10 gives "9,10". Names shorter than two
    // characters after trimming are left out. Names that differ only in case both stay, hence
    // "alpha|alpha". An empty request still has the signature "|", so emptiness must be asked
    // through isEmpty().
    const struct {
        QList<LaunchItem> items;
        QString signature;
        bool empty;
    } rows[] = {
        {{item("Dota 2", 570), item("CS", 730)}, "570,730|cs|dota 2", false},
        {{item("x"), item(" y "), item("")}, "|", true},
        {{item("beta"), item("Alpha"), item(" alpha ")}, "|alpha|alpha|beta", false},
        {{item("a", 10), item("b", 9), item("c", 10)}, "9,10|", false},
    };
    for (const auto& row : rows) {
        const auto r = GameInfoLibrary::requestFor(row.items);
        EXPECT_EQ(r.signature, row.signature);
        EXPECT_EQ(r.isEmpty(), row.empty) << row.signature.toStdString();
    }
    // Upper case sorts before lower case; names keep their case.
    EXPECT_EQ(GameInfoLibrary::requestFor({item("beta"), item("Alpha"), item(" alpha ")}).names,
              QStringList({"Alpha", "alpha", "beta"}));
}

// ---- the library against a fake cloud ----

class GameInfoLibraryTest : public ::testing::Test {
protected:
    // The cloud has to listen before its address is used as the API base. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(cloud.listen());
        Endpoints::setApiBase(cloud.baseUrl());
        api.setTimeouts({2000, 2000, 2000});
        art = std::make_unique<GameArtLibrary>(api, prefs, artDir.path());
    }
    // The API base is static state shared by the whole process, so it is reset lest a later test
    // keep the address of this fixture's cloud.
    void TearDown() override { Endpoints::setApiBase(QString()); }

    // Every library made in one test works on the same preferences, art library and clock. Stored
    // state is prepared before this call when a test wants the library to start from it.
    std::unique_ptr<GameInfoLibrary> make() {
        return std::make_unique<GameInfoLibrary>(api, *art, prefs, clock);
    }
    // The answer stands for all following match requests until another call replaces it.
    void matchAnswers(const QByteArray& body, int status = 200) {
        cloud.answer("POST", kMatch, CloudAnswer::json(status, body));
    }
    // Runs one sync to its end.
    void syncNow(GameInfoLibrary& lib, const QList<LaunchItem>& items) {
        // The error passed to the callback is ignored, so a sync that failed also counts as ended
        // and tests must check its effects themselves. A timeout returns from this helper only,
        // not from the test.
        bool done = false;
        lib.sync(items, [&](std::optional<ApiFormatError>) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    // A failed result and a successful one without a detail both come back as nullopt. EXPECT is
    // used for the wait because ASSERT cannot be used in a function that returns a value.
    std::optional<GameDetail> detailNow(GameInfoLibrary& lib, const QString& slug) {
        std::optional<GameInfoLibrary::DetailResult> out;
        GameInfo info;
        info.slug = slug;
        lib.detail(info, nullptr, [&](const GameInfoLibrary::DetailResult& r) { out = r; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        if (!out || !out->ok()) return std::nullopt;
        return out->value();
    }
    // Requests that were answered with an error count as well.
    int matches() const { return cloud.count("POST", kMatch); }
    // At least one match request must have been made, as last() needs a list that is not empty.
    QJsonObject lastMatchBody() const {
        return objectOf(cloud.requestsTo("POST", kMatch).last().body);
    }
    static QString detailPath(const QString& slug) { return QStringLiteral("/games/") + slug; }

    FakeCloud cloud;
    ApiClient api;
    MemoryPreferences prefs;
    QTemporaryDir artDir;
    // Built in SetUp, once the API base is set. It is declared after api, prefs and artDir, so it
    // is destroyed before the things it was built on.
    std::unique_ptr<GameArtLibrary> art;
    test::FakeClock clock;
};

TEST_F(GameInfoLibraryTest, SyncAsksOncePerListAndAgainAfterTwelveHours) {
    matchAnswers(R"([{"slug":"dota-2","title":"Dota 2","steamAppId":570},{"title":""}])");
    auto lib = make();
    QSignalSpy changed(lib.get(), &GameInfoLibrary::changed);

    // Nothing to ask for: no ids and only one-character names.
    syncNow(*lib, {item("x"), item("y ")});
    // syncNow came back, so the callback runs even though no request was sent.
    EXPECT_EQ(matches(), 0);

    syncNow(*lib, {item("Dota 2", 570), item("CS", 730)});
    EXPECT_EQ(matches(), 1);
    EXPECT_EQ(lastMatchBody(), objectOf(R"({"steamAppIds":[570,730],"names":["CS","Dota 2"]})"));
    // The empty sync before it emitted nothing.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(lib->signature(), "570,730|cs|dota 2");
    EXPECT_EQ(lib->entryCount(), 2);  // "s:570" and "n:dota 2"; the untitled entry is dropped

    // The same games in another order: nothing new within 12 hours.
    clock.advance(12 * kHourMs - 1);
    syncNow(*lib, {item("CS", 730), item("Dota 2", 570)});
    EXPECT_EQ(matches(), 1);
    // The limit is inclusive: at 43,199,999 ms the catalogue is still fresh, at 43,200,000 ms it
    // is expired. The skipped sync one millisecond earlier did not renew the sync time, or this
    // one would be skipped too.
    clock.advance(1);
    syncNow(*lib, {item("CS", 730), item("Dota 2", 570)});
    EXPECT_EQ(matches(), 2);

    // One more game changes the signature: asked at once.
    syncNow(*lib, {item("CS", 730), item("Dota 2", 570), item("Portal 2", 620)});
    // No time has passed since the last answer, so the signature alone causes this request.
    EXPECT_EQ(matches(), 3);
}

TEST_F(GameInfoLibraryTest, ManySteamGamesSendTheSmallestIds) {
    matchAnswers("[]");
    auto lib = make();
    QList<LaunchItem> items;
    // Items go in from the highest id down, so the library has to sort before it cuts. The zero
    // padding makes text order equal number order; without it "Game 10" would sort before "Game 2"
    // and the last name would differ.
    for (int i = 130; i >= 1; --i)
        items << item(QStringLiteral("Game %1").arg(i, 3, 10, QChar('0')), i);
    syncNow(*lib, items);
    const QJsonObject body = lastMatchBody();
    // Each list is capped at 120, so of the ids 1 to 130 the last ten are left out.
    ASSERT_EQ(body.value("steamAppIds").toArray().size(), 120);
    EXPECT_EQ(body.value("steamAppIds").toArray().first().toInteger(), 1);
    EXPECT_EQ(body.value("steamAppIds").toArray().last().toInteger(), 120);
    ASSERT_EQ(body.value("names").toArray().size(), 120);
    EXPECT_EQ(body.value("names").toArray().last().toString(), "Game 120");
}

TEST_F(GameInfoLibraryTest, InfoForFallsBackToTheTitleAndSurvivesARestart) {
    matchAnswers(R"([{"slug":"hl2","title":"  Half-Life 2 ","steamAppId":220,
                      "releaseDate":"2004-11-16"},
                     {"slug":"cs2","title":"Counter-Strike 2","steamAppId":730},
                     {"slug":"cs2-new","title":"Counter-Strike 2"}])");
    auto lib = make();
    syncNow(*lib, {item("Half-Life 2", 220), item("Counter-Strike 2", 730)});

    // The Steam id is tried first, then the trimmed lower-case title: 9999 is unknown, so that row
    // finds "hl2" by name, while "x" with 730 finds "cs2" by id. The entry "cs2-new" has no id, so
    // it takes over the title key of "cs2" but not its id key.
    const struct {
        LaunchItem item;
        const char* slug;
    } rows[] = {
        {item("anything", 220), "hl2"},
        {item("  HALF-life 2  ", 9999), "hl2"},
        {item("half-life 2"), "hl2"},
        {item("x", 730), "cs2"},
        {item("counter-strike 2"), "cs2-new"},  // a later entry under the same key wins
        {item("Portal"), ""},
    };
    auto check = [&](GameInfoLibrary& l) {
        for (const auto& row : rows) {
            const auto info = l.infoFor(row.item);
            EXPECT_EQ(info ? info->slug : QString(), row.slug) << row.item.name.toStdString();
        }
        EXPECT_EQ(l.releaseYear(item("x", 220)), 2004);
    };
    check(*lib);
    // A new library reads the stored catalogue and does not ask again.
    auto again = make();
    check(*again);
    EXPECT_EQ(again->signature(), lib->signature());
    syncNow(*again, {item("Counter-Strike 2", 730), item("Half-Life 2", 220)});
    // The sync time was restored along with the signature; with either one missing, the sync above
    // would have asked again.
    EXPECT_EQ(matches(), 1);
    // The stored form: sig, at, items in field order.
    const QByteArray stored = prefs.value(GameInfoLibrary::kCatalogueKey).toString().toUtf8();
    EXPECT_TRUE(stored.startsWith(R"({"sig":"220,730|counter-strike 2|half-life 2","at":)"));
    // The title is stored with its spaces as received; trimming applies to the lookup key only.
    EXPECT_TRUE(stored.contains(R"("items":[{"slug":"hl2","title":"  Half-Life 2 ",)"));
}

TEST_F(GameInfoLibraryTest, UnreadableCataloguesStartEmpty) {
    // One unusable part discards the whole catalogue: broken JSON, a time given as text, or a
    // signature given as a number.
    const char* rows[] = {"{not json", R"({"sig":"|dota 2","at":"yesterday","items":[]})",
                          R"({"sig":5,"at":1,"items":[]})"};
    for (const char* text : rows) {
        prefs.setValue(GameInfoLibrary::kCatalogueKey, QString::fromUtf8(text));
        auto lib = make();
        EXPECT_EQ(lib->entryCount(), 0) << text;
        EXPECT_EQ(lib->signature(), "") << text;
    }
    // Null members and a missing list are a valid empty catalogue.
    prefs.setValue(GameInfoLibrary::kCatalogueKey, R"({"sig":null,"at":null,"items":{}})");
    EXPECT_EQ(make()->syncedAt(), 0);
}

TEST_F(GameInfoLibraryTest, ACloudFailureChangesNothingAndTheNextSyncAsksAgain) {
    matchAnswers(R"([{"slug":"a","title":"Alpha"}])");
    auto lib = make();
    syncNow(*lib, {item("Alpha")});
    // The spy starts after the first successful sync, so it counts only what the failure emits.
    QSignalSpy changed(lib.get(), &GameInfoLibrary::changed);
    matchAnswers("{}", 503);
    syncNow(*lib, {item("Alpha"), item("Beta")});
    EXPECT_EQ(matches(), 2);
    EXPECT_EQ(changed.count(), 0);
    // The old signature stays in place, so the list with "Beta" still differs from it and the next
    // sync asks again without waiting for expiry.
    EXPECT_EQ(lib->signature(), "|alpha");
    EXPECT_TRUE(lib->infoFor(item("alpha")));
    EXPECT_FALSE(lib->syncing());
    syncNow(*lib, {item("Alpha"), item("Beta")});
    EXPECT_EQ(matches(), 3);
}

// While one sync runs, later calls are kept; one more sync runs with the newest list.
TEST_F(GameInfoLibraryTest, ASyncAskedForWhileOneRunsRunsOnceMoreWithTheNewestItems) {
    // The held answer serves the first request only; the second one gets the standing answer set
    // below.
    CloudAnswer held = CloudAnswer::json(200, R"([{"slug":"a","title":"Alpha"}])");
    held.hold = true;
    cloud.answerOnce("POST", kMatch, held);
    matchAnswers(R"([{"slug":"a","title":"Alpha"},{"slug":"g","title":"Gamma"}])");
    auto lib = make();
    int firstDone = 0, supersededDone = 0, lastDone = 0;
    lib->sync({item("Alpha")}, [&](auto) { ++firstDone; });
    // Waiting until the cloud holds the request makes sure the next two calls arrive while a sync
    // is running.
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }));
    EXPECT_TRUE(lib->syncing());
    lib->sync({item("Alpha"), item("Beta")}, [&](auto) { ++supersededDone; });
    EXPECT_EQ(supersededDone, 0);
    lib->sync({item("Alpha"), item("Gamma")}, [&](auto) { ++lastDone; });
    // The replaced call is told at once, inside the third sync(), so no caller is left waiting for
    // a list that will never be sent.
    EXPECT_EQ(supersededDone, 1);
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return lastDone == 1; }));
    EXPECT_EQ(firstDone, 1);
    // One request for the first list and one for the newest; the list with "Beta" was never sent.
    EXPECT_EQ(matches(), 2);
    EXPECT_EQ(lastMatchBody().value("names").toArray(), QJsonArray({"Alpha", "Gamma"}));
    EXPECT_EQ(lib->signature(), "|alpha|gamma");
    EXPECT_TRUE(lib->infoFor(item("gamma")));
}

// A sync time ahead of the clock (the clock was set back) does not hold the catalogue.
TEST_F(GameInfoLibraryTest, ACatalogueStampedInTheFutureCountsAsExpired) {
    matchAnswers(R"([{"slug":"a","title":"Alpha"}])");
    auto lib = make();
    syncNow(*lib, {item("Alpha")});
    // The stored time is now one hour ahead, an age of -3,600,000 ms. A plain "younger than 12
    // hours" check would take that as fresh, so negative ages need their own case.
    clock.shiftWall(-kHourMs);
    syncNow(*lib, {item("Alpha")});
    EXPECT_EQ(matches(), 2);
}

TEST_F(GameInfoLibraryTest, CoverPathsArePrefetchedUnderTheApiBase) {
    matchAnswers(R"([{"slug":"a","title":"Alpha","coverImageUrl":"/media/a.jpg",
                      "screenshots":["/media/a1.jpg","/media/a2.jpg"]},
                     {"slug":"b","title":"Beta","coverImageUrl":"https://elsewhere.invalid/b.jpg"}])");
    auto lib = make();
    syncNow(*lib, {item("Alpha"), item("Beta")});
    // The pictures are requests of their own and may arrive after the sync has called back, so the
    // test waits for them.
    ASSERT_TRUE(waitUntil([&] {
        return cloud.count("GET", "/media/a.jpg") == 1 && cloud.count("GET", "/media/a1.jpg") == 1;
    }));
    // Only the first screenshot of an entry is fetched ahead.
    EXPECT_EQ(cloud.count("GET", "/media/a2.jpg"), 0);
}

TEST_F(GameInfoLibraryTest, DetailSharesOneRequestAndKeepsItForSeventyTwoHours) {
    auto lib = make();
    // An empty slug: none at once, nothing asked.
    std::optional<GameInfoLibrary::DetailResult> empty;
    lib->detail(GameInfo{}, nullptr, [&](const auto& r) { empty = r; });
    // There is no wait before this check, so the callback must have run inside detail() itself.
    ASSERT_TRUE(empty && empty->ok());
    EXPECT_EQ(empty->value(), std::nullopt);

    // Holding the answer keeps the first request open while the second call is made, so the two
    // have to share it.
    CloudAnswer held = CloudAnswer::json(200, detailBody("first"));
    held.hold = true;
    cloud.answerOnce("GET", detailPath("hl2"), held);
    GameInfo info;
    info.slug = "hl2";
    int answers = 0;
    for (int i = 0; i < 2; ++i)
        lib->detail(info, nullptr, [&](const GameInfoLibrary::DetailResult& r) {
            // A failed ASSERT leaves only this lambda; the answer is then not counted and the wait
            // below times out.
            ASSERT_TRUE(r.ok() && r.value());
            EXPECT_EQ(r.value()->trailer->name, "first");
            ++answers;
        });
    // The slug counts as being fetched as soon as detail() returns, before the cloud has seen the
    // request.
    EXPECT_TRUE(lib->isFetching("hl2"));
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }));
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return answers == 2; }));
    EXPECT_EQ(cloud.count("GET", detailPath("hl2")), 1);
    EXPECT_FALSE(lib->isFetching("hl2"));

    // 71 hours: from the cache. 72 hours: asked again; a failing cloud gives the old one.
    clock.advance(71 * kHourMs);
    EXPECT_EQ(detailNow(*lib, "hl2")->trailer->name, "first");
    EXPECT_EQ(cloud.count("GET", detailPath("hl2")), 1);
    clock.advance(kHourMs);
    cloud.answer("GET", detailPath("hl2"), CloudAnswer::json(500, "{}"));
    // The caller gets a successful result with the old detail, not the error.
    EXPECT_EQ(detailNow(*lib, "hl2")->trailer->name, "first");
    EXPECT_EQ(cloud.count("GET", detailPath("hl2")), 2);
    // An unknown game keeps the cache as it is too.
    cloud.answer("GET", detailPath("hl2"), CloudAnswer::json(404, "{}"));
    // The clock has not moved since the failed attempt, yet the cloud is asked again: a failure
    // does not renew the stored time.
    EXPECT_EQ(detailNow(*lib, "hl2")->trailer->name, "first");
    // Nothing is cached for this slug, so there is no old detail to fall back on.
    EXPECT_EQ(detailNow(*lib, "portal"), std::nullopt);

    // A fresh answer replaces it, and a new library finds it in the preference store.
    cloud.answer("GET", detailPath("hl2"), CloudAnswer::json(200, detailBody("second")));
    EXPECT_EQ(detailNow(*lib, "hl2")->trailer->name, "second");
    auto again = make();
    // cachedDetail() answers from the stored details, without a request.
    const auto cached = again->cachedDetail("hl2");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->ratingAvg, 4.2);
    EXPECT_EQ(cached->minimum, QList<ReqRow>({{"OS", "Windows 10"}}));
    EXPECT_EQ(again->cachedDetail("portal"), std::nullopt);
}

TEST_F(GameInfoLibraryTest, ADetailStampedInTheFutureCountsAsExpired) {
    // The stored form maps each slug to its time "at" and its detail "d".
    prefs.setValue(GameInfoLibrary::kDetailsKey,
                   QString::fromUtf8("{\"hl2\":{\"at\":" +
                                     QByteArray::number(clock.now().toMSecsSinceEpoch() + kHourMs) +
                                     ",\"d\":" + detailBody("cached") + "}}"));
    cloud.answer("GET", detailPath("hl2"), CloudAnswer::json(200, detailBody("fresh")));
    auto lib = make();
    // cachedDetail() ignores the age of an entry; only detail() applies the expiry rule.
    EXPECT_EQ(lib->cachedDetail("hl2")->trailer->name, "cached");
    EXPECT_EQ(detailNow(*lib, "hl2")->trailer->name, "fresh");
}

TEST_F(GameInfoLibraryTest, TheFortyFirstDetailDropsTheOldest) {
    cloud.handler = [](const test::CloudRequest& r) -> std::optional<CloudAnswer> {
        if (!r.path.startsWith("/games/")) return std::nullopt;
        // Cutting the seven characters of "/games/" leaves the slug, so each detail carries its
        // own slug as trailer name.
        return CloudAnswer::json(200, detailBody(r.path.mid(7)));
    };
    auto lib = make();
    for (int i = 0; i < 41; ++i) {
        ASSERT_TRUE(detailNow(*lib, QStringLiteral("g%1").arg(i)));
        // One second between details gives each its own time, which makes "g0" clearly the oldest.
        clock.advance(1000);
    }
    EXPECT_EQ(lib->cachedDetail("g0"), std::nullopt);
    EXPECT_TRUE(lib->cachedDetail("g1"));
    EXPECT_TRUE(lib->cachedDetail("g40"));
    const QJsonObject stored =
        objectOf(prefs.value(GameInfoLibrary::kDetailsKey).toString().toUtf8());
    // The cap of 40 holds for the stored form as well as for the lookups above.
    EXPECT_EQ(stored.size(), 40);
    EXPECT_FALSE(stored.contains("g0"));
    // The clock moved once more after "g40" was stored, hence the 1000 ms difference.
    EXPECT_EQ(stored.value("g40").toObject().value("at").toInteger(),
              clock.now().toMSecsSinceEpoch() - 1000);
}

TEST_F(GameInfoLibraryTest, BadDetailEntriesAreSkippedAndAGoneCallerIsNotCalled) {
    // Entries are judged one by one: text as a time, a list as a detail, or a bare number as an
    // entry loses that entry only. The fractional time 5.7 is accepted, so "d" survives beside its
    // bad neighbours.
    prefs.setValue(GameInfoLibrary::kDetailsKey,
                   QString::fromUtf8(R"({"a":{"at":"x","d":{}},"b":{"at":1,"d":[]},"c":3,)"
                                     R"("d":{"at":5.7,"d":{"ratingCount":2}}})"));
    auto lib = make();
    EXPECT_EQ(lib->cachedDetail("a"), std::nullopt);
    EXPECT_EQ(lib->cachedDetail("b"), std::nullopt);
    EXPECT_EQ(lib->cachedDetail("d")->ratingCount, 2);

    // The stored time of "d" is only a few milliseconds after the epoch, so its detail has expired
    // and the call below goes to the cloud.
    cloud.answer("GET", detailPath("d"), CloudAnswer::json(200, detailBody("x")));
    auto context = std::make_unique<QObject>();
    bool called = false;
    GameInfo info;
    info.slug = "d";
    lib->detail(info, context.get(), [&](const auto&) { called = true; });
    // The context goes away before the event loop can deliver the answer. That cancels the
    // callback, but the request runs on and its detail is still cached, as the last check on "x"
    // shows.
    context.reset();
    ASSERT_TRUE(waitUntil([&] { return !lib->isFetching("d"); }));
    EXPECT_FALSE(called);
    EXPECT_EQ(lib->cachedDetail("d")->trailer->name, "x");

    // A store that does not parse gives an empty detail cache in the new library.
    prefs.setValue(GameInfoLibrary::kDetailsKey, "[broken");
    EXPECT_EQ(make()->cachedDetail("d"), std::nullopt);
}

// The controller hands its launch list to the library when the hub's applications change.
TEST_F(GameInfoLibraryTest, TheControllerSyncsItsLaunchListWhenTheHubAppsChange) {
    matchAnswers(R"([{"slug":"np","title":"Notepad Plus"}])");
    auto shared = std::make_shared<GameInfoLibrary>(api, *art, prefs, clock);
    // The raw pointer is taken before the move, because shared is empty afterwards.
    GameInfoLibrary* lib = shared.get();
    test::CatalogueController rig(clock, std::move(shared));
    AgentController& controller = *rig.controller;
    EXPECT_EQ(controller.gameInfo(), lib);
    // The same object must also be reachable through Qt's property system, by name.
    EXPECT_EQ(controller.property("gameInfo").value<GameInfoLibrary*>(), lib);
    rig.showNotepad();
    // The item has no Steam id, so this succeeds only by title, once the controller's own sync has
    // been answered.
    ASSERT_TRUE(waitUntil([&] { return lib->infoFor(item("notepad plus")).has_value(); }));
    EXPECT_EQ(lastMatchBody().value("names").toArray(), QJsonArray({"Notepad Plus"}));
}

}  // namespace quillarene
