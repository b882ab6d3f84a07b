/*
 * Drives GameArtLibrary against a fake cloud on loopback that serves both the lists and the
 * images. A load fetches the games and then the wallpapers, keeps both lists in the preferences
 * and queues image downloads into a cache folder; slides then point at the cached file or, failing
 * that, at the remote address. Tests set the cloud's answers, run a load or a prefetch to its
 * downloadsFinished signal, and then read the request log, the files and the preferences.
 * Libraries made within one test share the folder and the preferences, which is how a restart is
 * played through.
 */
#include "core/catalogue/game_art_library.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "core/catalogue/featured_games.h"
#include "core/cloud/endpoints.h"
#include "support/fake_cloud.h"
#include "support/wait.h"

namespace quillarene {

using test::CloudAnswer;
using test::FakeCloud;
using test::waitUntil;

namespace {

// The query is part of the text by which the fake cloud matches and counts requests, so both paths
// must agree with the library's to the letter.
const QString kGamesPath = QStringLiteral("/games/paged?pageSize=24&sort=rating");
const QString kWallpapersPath = QStringLiteral("/default-profile-images?kind=AGENT_WALLPAPER");

// A noisy picture, so its PNG is well above the 2000-byte floor.
QByteArray noisePng(quint32 seed, int side = 48) {
    // Random pixels hardly compress: 48 x 48 at three bytes each is 6912 bytes of colour. The seed
    // fixes the picture, so one seed gives the same bytes again and different seeds tell files
    // apart.
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixel(x, y, random.generate() | 0xff000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A one-pixel PNG followed by filler up to exactly size bytes: still an image to a reader.
QByteArray paddedPng(qsizetype size) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The size asked for must be at least that of the PNG itself, because the filler is the
    // difference between the two.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// A delay holds the answer back, so that overlapping requests would be seen together at the
// server.
CloudAnswer image(const QByteArray& bytes, int delayMs = 0) {
    CloudAnswer a{200, bytes, QByteArray("image/png")};
    a.delayMs = delayMs;
    return a;
}

// A JSON document holds an array or an object. Any other value given here is written as an empty
// object.
QByteArray json(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Without a cover the key is left out altogether and not written as null. The title comes from the
// slug, so a game with a slug is not dropped as untitled.
QJsonObject gameJson(const QString& slug, const QStringList& shots,
                     const std::optional<QString>& cover) {
    QJsonObject o{{"title", slug.toUpper()},
                  {"slug", slug},
                  {"screenshots", QJsonArray::fromStringList(shots)}};
    if (cover) o.insert("coverImageUrl", *cover);
    return o;
}

// A file that cannot be opened gives an empty array, so a comparison with the expected body fails
// instead of crashing.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folder first, because a test may plant a cache file before the library has written
// anything.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Works on a copy, so the caller's list keeps its order. Used for wallpapers, whose shown order is
// shuffled.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

class GameArtLibraryTest : public ::testing::Test {
protected:
    // The defaults are an empty games list and no wallpapers, so a test sets just the answers it
    // is about.
    void SetUp() override {
        cloud = std::make_unique<FakeCloud>();
        ASSERT_TRUE(cloud->listen());
        base = cloud->baseUrl();
        Endpoints::setApiBase(base);
        answerGames(QJsonObject{{"items", QJsonArray()}});
        answerWallpapers({});
    }
    void TearDown() override { Endpoints::setApiBase(QString()); }

    // Each call gives a new library over the same preferences and cache folder, so calling it
    // twice in a test acts as a restart.
    std::unique_ptr<GameArtLibrary> make() {
        ImageHosts hosts;
        hosts.steamCdn = base;
        return std::make_unique<GameArtLibrary>(api, prefs, dir.filePath("art"), hosts);
    }

    void answerGames(const QJsonValue& answer) {
        cloud->answer("GET", kGamesPath, CloudAnswer::json(200, json(answer)));
    }
    void answerWallpapers(const QStringList& urls) {
        QJsonArray list;
        for (const QString& url : urls) list.append(QJsonObject{{"url", url}});
        cloud->answer("GET", kWallpapersPath, CloudAnswer::json(200, json(list)));
    }

    // One load to its end, the downloads it started included.
    void loadAll(GameArtLibrary& library) {
        // Set up before the load starts, so that an early signal is not missed.
        QSignalSpy finished(&library, &GameArtLibrary::downloadsFinished);
        bool done = false;
        ASSERT_TRUE(library.load([&done] { done = true; }));
        // Both conditions are needed: the callback tells that the lists are in, while the signal
        // tells that the downloads have ended.
        ASSERT_TRUE(waitUntil([&] { return done && finished.count() > 0; }, 10000));
    }

    // One download run to its end; gives the number of files it wrote.
    int prefetch(GameArtLibrary& library, const QList<std::optional<QString>>& urls) {
        QSignalSpy finished(&library, &GameArtLibrary::downloadsFinished);
        library.prefetchUrls(urls);
        EXPECT_TRUE(waitUntil([&] { return finished.count() > 0; }, 10000));
        // The signal's first argument is the number of files written. A timeout gives -1, which
        // cannot be mistaken for a run that wrote 0.
        return finished.isEmpty() ? -1 : finished.first().first().toInt();
    }

    // The image paths the cloud was asked for, in order.
    QStringList imageRequests() const {
        // The two list requests are filtered out, which leaves the downloads in the order they
        // reached the server.
        QStringList paths;
        for (const test::CloudRequest& r : cloud->requests())
            if (r.path != kGamesPath && r.path != kWallpapersPath) paths << r.path;
        return paths;
    }

    // Held by pointer so that a test can destroy the server midway and see refused connections.
    std::unique_ptr<FakeCloud> cloud;
    // A copy of the address, still usable once the cloud has been destroyed.
    QString base;
    ApiClient api;
    MemoryPreferences prefs;
    QTemporaryDir dir;
};

// Parsing is lenient: a value of the wrong type counts as missing and does not reject the game.
// The best image is the first screenshot, and the cover steps in when there is none.
TEST(GameArt, ReadsWritesAndPicksTheBestImage) {
    const GameArt full = GameArt::fromJson(QJsonDocument::fromJson(R"({
        "title": "Dota 2", "slug": "dota-2", "coverImageUrl": "/c.jpg",
        "screenshots": ["/s1.jpg", 7, "/s2.jpg"]})")
                                               .object());
    EXPECT_EQ(full.title, "Dota 2");
    // The 7 is no string and is dropped, while the entries around it stay in order.
    EXPECT_EQ(full.screenshots, QStringList({"/s1.jpg", "/s2.jpg"}));
    EXPECT_EQ(full.bestUrl(), "/s1.jpg");
    EXPECT_EQ(GameArt::fromJson(full.toJson()), full);

    // A numeric title, an empty cover and a text in place of the list all fall back to empty
    // values, so nothing is left to choose as the best image.
    const GameArt odd = GameArt::fromJson(
        QJsonDocument::fromJson(R"({"title": 3, "coverImageUrl": "", "screenshots": "x"})")
            .object());
    EXPECT_EQ(odd.title, "");
    EXPECT_EQ(odd.coverImageUrl, std::nullopt);
    EXPECT_TRUE(odd.screenshots.isEmpty());
    EXPECT_EQ(odd.bestUrl(), std::nullopt);
    // A missing cover is written as null with its key kept, so the stored form has the same four
    // keys for each game.
    EXPECT_TRUE(odd.toJson().value("coverImageUrl").isNull());
    EXPECT_EQ(odd.toJson().keys(), QStringList({"coverImageUrl", "screenshots", "slug", "title"}));

    GameArt coverOnly;
    coverOnly.coverImageUrl = "/c.jpg";
    EXPECT_EQ(coverOnly.bestUrl(), "/c.jpg");
}

// A cache file is named by the first 20 of the 40 hex digits of the address's SHA-1, plus ".img".
// Changing this rule would orphan the files that are already cached.
TEST_F(GameArtLibraryTest, CacheFilesAreNamedByTheUrlsSha1) {
    auto library = make();
    // SHA-1("abc") = a9993e364706816aba3e25717850c26c9cd0d89d
    EXPECT_EQ(library->cachePathFor("abc"),
              QDir::toNativeSeparators(dir.filePath("art/a9993e364706816aba3e.img")));
    EXPECT_EQ(library->cacheDir(), QDir::toNativeSeparators(dir.filePath("art")));
    // The name follows the text exactly, letter case included.
    EXPECT_NE(library->cachePathFor(base + "/img/A.png"),
              library->cachePathFor(base + "/img/a.png"));

    const QString url = base + "/img/a.png";
    const QByteArray body = noisePng(1);
    cloud->answer("GET", "/img/a.png", image(body));
    // Not cached yet, so the remote address itself is given. After the download the same call
    // gives the local file.
    EXPECT_EQ(library->imageFor(url), QUrl(url));
    // The empty entry is skipped, so one file is written for two entries.
    EXPECT_EQ(prefetch(*library, {url, std::nullopt}), 1);

    const QString name =
        QString::fromLatin1(
            QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex().left(20)) +
        ".img";
    const QString path = dir.filePath("art/" + name);
    EXPECT_EQ(fileBytes(path), body);  // the body exactly as it came
    EXPECT_EQ(library->imageFor(url), QUrl::fromLocalFile(library->cachePathFor(url)));
    EXPECT_EQ(library->imageFor(std::nullopt), std::nullopt);
    // Written through a temporary file that was renamed: nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.filePath("art")).entryList(QDir::Files | QDir::Hidden), QStringList({name}));

    // Cached: the next prefetch does not ask again.
    EXPECT_EQ(prefetch(*library, {url}), 0);
    // Still the single request of the first prefetch.
    EXPECT_EQ(cloud->count("GET", "/img/a.png"), 1);
}

// Probes both sides of the limit, once for files already on disk and once for bodies just
// received. The comparison is strict: 2000 bytes are refused and 2001 are enough.
TEST_F(GameArtLibraryTest, OnlyFilesAbove2000BytesCount) {
    struct Case {
        const char* name;
        qsizetype onDisk;  // -1: no file
        qsizetype served;
        bool asked;
        bool cachedAfter;
    };
    const Case cases[] = {
        {"a file of exactly 2000 bytes is fetched again", 2000, 3000, true, true},
        {"a file of 2001 bytes counts", 2001, 3000, false, true},
        {"a body of exactly 2000 bytes is not kept", -1, 2000, true, false},
        {"a body of 2001 bytes is kept", -1, 2001, true, true},
    };
    auto library = make();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own path, so request counts and cache files do not mix.
        const QString path = QStringLiteral("/img/size-%1.png").arg(n++);
        const QString url = base + path;
        const QByteArray body = paddedPng(c.served);
        cloud->answer("GET", path, image(body));
        // Planted under the name the library will look up, as if an earlier run had left it there.
        if (c.onDisk >= 0) writeBytes(library->cachePathFor(url), paddedPng(c.onDisk));
        EXPECT_EQ(library->isCached(url), c.onDisk > 2000);
        EXPECT_EQ(library->imageFor(url),
                  c.onDisk > 2000 ? QUrl::fromLocalFile(library->cachePathFor(url)) : QUrl(url));
        prefetch(*library, {url});
        // In the first row the 2000-byte file does not count, so the address is asked for once and
        // the 3000-byte body takes its place.
        EXPECT_EQ(cloud->count("GET", path), c.asked ? 1 : 0);
        EXPECT_EQ(library->isCached(url), c.cachedAfter);
        // Limited to rows that fetched something. In the row with 2001 bytes on disk the planted
        // file stays, and it differs from the served body.
        if (c.asked && c.cachedAfter) EXPECT_EQ(fileBytes(library->cachePathFor(url)), body);
    }
}

// Two runs are queued back to back. They must share one download line, in the order of the calls,
// and still report their ends separately.
TEST_F(GameArtLibraryTest, DownloadsOneAtATimeAndNotifiesOncePerRun) {
    auto library = make();
    QList<std::optional<QString>> first, second;
    for (int i = 0; i < 6; ++i) {
        const QString path = QStringLiteral("/img/serial-%1.png").arg(i);
        // Slow answers: two downloads at once would both be waiting at the server.
        cloud->answer("GET", path, image(noisePng(10 + i), 40));
        (i < 3 ? first : second) << base + path;
    }
    // The second list now has six entries, yet just its three new addresses are left to fetch:
    // serial-0 was fetched by the first run, the empty entry is skipped and serial-3 is there
    // twice.
    second << first.first() << std::nullopt << second.first();  // repeats and a none

    QSignalSpy changed(library.get(), &ArtSlideSource::changed);
    QSignalSpy finished(library.get(), &GameArtLibrary::downloadsFinished);
    library->prefetchUrls(first);
    library->prefetchUrls(second);  // another caller, while the first run goes on
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }, 10000));

    EXPECT_EQ(cloud->maxConcurrent(), 1);
    EXPECT_EQ(finished[0].first().toInt(), 3);
    EXPECT_EQ(finished[1].first().toInt(), 3);
    // One signal for each run that wrote files, not one for each file, so six downloads cause two
    // updates.
    EXPECT_EQ(changed.count(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cloud->count("GET", QStringLiteral("/img/serial-%1.png").arg(i)), 1);
    EXPECT_EQ(imageRequests(),
              QStringList({"/img/serial-0.png", "/img/serial-1.png", "/img/serial-2.png",
                           "/img/serial-3.png", "/img/serial-4.png", "/img/serial-5.png"}));
}

// Checks the download order: wallpapers first, then the featured games' hero images, then the
// images of the first 16 listed games. The cloud has no picture set for these paths, and the run
// must reach its end all the same.
TEST_F(GameArtLibraryTest, PrefetchTakesWallpapersHeroesThenTheFirst16Games) {
    answerWallpapers({"/img/w1.png", base + "/img/w2.png", "/img/w3.png"});
    QJsonArray games;
    // This entry has an image but no title, and the next has a title but no image. Both are
    // dropped before the first 16 are counted.
    games.append(QJsonObject{{"title", ""}, {"slug", "untitled"}, {"coverImageUrl", "/x.png"}});
    games.append(gameJson("no-image", {}, std::nullopt));
    QStringList expectedGames;
    for (int i = 0; i < 18; ++i) {
        const QString slug = QStringLiteral("g%1").arg(i);
        QStringList shots;
        std::optional<QString> cover;
        // Goes round the three ways in which a game can have images, so that each of them falls
        // within the first 16.
        switch (i % 3) {
            case 0:  // screenshot and cover
                shots = {QStringLiteral("/img/%1-shot.png").arg(slug), "/img/ignored.png"};
                cover = base + QStringLiteral("/img/%1-cover.png").arg(slug);
                break;
            case 1:  // cover only: best and cover are one address
                cover = QStringLiteral("/img/%1-cover.png").arg(slug);
                break;
            default:  // screenshot only
                shots = {QStringLiteral("/img/%1-shot.png").arg(slug)};
        }
        games.append(gameJson(slug, shots, cover));
        // g0 to g15 are downloaded. g16 and g17 stay in the library's list but get no prefetch.
        if (i < 16) {
            if (!shots.isEmpty()) expectedGames << shots.first();
            // The answer mixes relative and absolute covers; mediaUrl makes them all absolute, and
            // the path is what the request log holds.
            if (cover) expectedGames << QUrl(*mediaUrl(cover)).path();
        }
    }
    expectedGames.removeDuplicates();
    answerGames(QJsonObject{{"items", games}});

    auto library = make();
    QSignalSpy finished(library.get(), &GameArtLibrary::downloadsFinished);
    // Stays -1 until the callback runs, so the 0 below proves both that it ran and that the
    // downloads had not ended by then.
    int finishedWhenDone = -1;
    ASSERT_TRUE(library->load([&] { finishedWhenDone = static_cast<int>(finished.count()); }));
    ASSERT_TRUE(waitUntil([&] { return finished.count() > 0; }, 10000));
    EXPECT_EQ(finishedWhenDone, 0);          // the load did not wait for the downloads
    ASSERT_EQ(library->games().size(), 18);  // the untitled and the imageless one left out
    EXPECT_EQ(library->games().first().slug, "g0");
    // value gives a default entry when the list is too short, so a missing request fails the
    // comparison without an index error.
    EXPECT_EQ(cloud->requests().value(0).path, kGamesPath);
    EXPECT_EQ(cloud->requests().value(1).path, kWallpapersPath);

    QStringList expected;
    // The library shuffles the wallpapers, so the expected order is read from it, and the names
    // are checked separately in sorted form.
    for (const QString& url : library->wallpapers()) expected << QUrl(url).path();
    EXPECT_EQ(sorted(expected), QStringList({"/img/w1.png", "/img/w2.png", "/img/w3.png"}));
    for (const FeaturedGame& game : featuredGames())
        expected << QStringLiteral("/steam/apps/%1/library_hero.jpg").arg(game.appId);
    expected << expectedGames;
    EXPECT_EQ(imageRequests(), expected);
    EXPECT_FALSE(imageRequests().contains("/img/g16-shot.png"));
    EXPECT_FALSE(imageRequests().contains("/img/g17-cover.png"));

    // The list is kept for the next start.
    const QJsonArray stored =
        QJsonDocument::fromJson(prefs.value("agent.games.json").toString().toUtf8()).array();
    ASSERT_EQ(stored.size(), 18);
    EXPECT_EQ(GameArt::fromJson(stored[1].toObject()), library->games()[1]);
}

// The first library fills the cache and the stored lists; the second one has nothing else to go
// by, since the cloud no longer exists.
TEST_F(GameArtLibraryTest, ASecondStartWithoutTheCloudShowsTheCacheAndTheStoredLists) {
    const QStringList wallpapers = {"/img/w1.png", "/img/w2.png", "/img/w3.png"};
    answerWallpapers(wallpapers);
    answerGames(
        QJsonObject{{"items", QJsonArray{gameJson("alpha", {"/img/alpha.png"}, std::nullopt),
                                         gameJson("beta", {}, QStringLiteral("/img/beta.png"))}}});
    // Counts on across both loops, so that each address gets a picture of its own.
    quint32 seed = 100;
    for (const QString& path : wallpapers + QStringList{"/img/alpha.png", "/img/beta.png"})
        cloud->answer("GET", path, image(noisePng(seed++)));
    for (const FeaturedGame& game : featuredGames())
        cloud->answer("GET", QStringLiteral("/steam/apps/%1/library_hero.jpg").arg(game.appId),
                      image(noisePng(seed++)));

    QList<GameArt> firstGames;
    QStringList firstWallpapers;
    {
        // The scope ends the first library before the cloud goes and the second library starts.
        auto library = make();
        loadAll(*library);
        firstGames = library->games();
        firstWallpapers = library->wallpapers();
        ASSERT_EQ(firstGames.size(), 2);
        ASSERT_EQ(firstWallpapers.size(), 3);
    }
    cloud.reset();  // the cloud is gone: its port refuses

    auto library = make();
    // Attached before the load, since the stored lists are announced while it runs.
    QSignalSpy changed(library.get(), &ArtSlideSource::changed);
    loadAll(*library);
    EXPECT_GE(changed.count(), 2);  // the stored games and wallpapers were shown
    EXPECT_EQ(library->games(), firstGames);
    EXPECT_EQ(sorted(library->wallpapers()), sorted(firstWallpapers));
    ASSERT_EQ(library->slideCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const std::optional<ArtSlide> slide = library->slideAt(i);
        ASSERT_TRUE(slide && slide->image);
        EXPECT_TRUE(slide->image->isLocalFile());
        // A wallpaper's slide key is its address, so the key leads to the cache path. QUrl gives
        // forward slashes, hence the conversion.
        EXPECT_EQ(slide->image->toLocalFile(),
                  QDir::fromNativeSeparators(library->cachePathFor(slide->key)));
        EXPECT_TRUE(QFileInfo::exists(slide->image->toLocalFile()));
    }
    for (const FeaturedGame& game : featuredGames())
        EXPECT_TRUE(game.heroImage(*library).value().isLocalFile()) << game.title.toStdString();
    EXPECT_TRUE(library->imageFor(base + "/img/beta.png")->isLocalFile());
}

// Wallpapers take precedence over games as the source of slides, and an index outside the range
// wraps around in both directions.
TEST_F(GameArtLibraryTest, SlidesComeFromTheWallpapersElseTheGames) {
    auto library = make();
    // With no slides there is nothing to wrap around, so even index 0 gives an empty result.
    EXPECT_EQ(library->slideCount(), 0);
    EXPECT_EQ(library->slideAt(0), std::nullopt);

    // Games only: their best image made absolute, named by the slug.
    answerGames(
        QJsonObject{{"items", QJsonArray{gameJson("alpha", {"/img/alpha.png"}, std::nullopt),
                                         gameJson("beta", {}, base + "/img/beta.png")}}});
    loadAll(*library);
    ASSERT_EQ(library->slideCount(), 2);
    EXPECT_EQ(library->slideAt(0)->key, "alpha");
    // No picture is served for this path, so nothing was cached and the slide shows the absolute
    // remote address.
    EXPECT_EQ(library->slideAt(0)->image, QUrl(base + "/img/alpha.png"));
    // With two slides, index 3 wraps to 1 and so does -1, which is "beta" both times.
    EXPECT_EQ(library->slideAt(3)->key, "beta");
    EXPECT_EQ(library->slideAt(-1)->key, "beta");

    // The same library loads again with its games still in place, and the wallpapers take over as
    // soon as there are any.
    answerWallpapers({"/img/w1.png", "/img/w2.png", "/img/w3.png"});
    loadAll(*library);
    ASSERT_EQ(library->slideCount(), 3);
    const QString third = library->wallpapers()[2];
    // With three slides, both 5 and -1 wrap to index 2.
    EXPECT_EQ(library->slideAt(5)->key, third);
    EXPECT_EQ(library->slideAt(5)->image, QUrl(third));
    EXPECT_EQ(library->slideAt(-1)->key, third);
}

TEST_F(GameArtLibraryTest, ABodyThatIsNoImageIsNotKeptAndIsFetchedAgainLater) {
    struct Case {
        const char* name;
        CloudAnswer broken;
    };
    // Well above 2000 bytes, like the noise below, so the size floor is not what rejects these
    // bodies.
    QByteArray html = "<!doctype html><html><body>" + QByteArray(4000, 'x') + "</body></html>";
    QByteArray noise(5000, '\0');
    // The fixed seed gives the same bytes in each run, so the outcome does not vary.
    QRandomGenerator(7).generate(noise.begin(), noise.end());
    const Case cases[] = {
        {"an HTML page with status 200", CloudAnswer{200, html, QByteArray("text/html")}},
        {"bytes of no image format", CloudAnswer{200, noise, QByteArray("image/png")}},
        // An opening comment passes the vector reader's sniff; only the size check stops it.
        {"an HTML page that opens with a comment",
         CloudAnswer{200, "<!-- proxy -->" + html, QByteArray("text/html")}},
        {"an image with status 404", CloudAnswer{404, noisePng(3), QByteArray("image/png")}},
    };
    auto library = make();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/img/broken-%1.png").arg(n++);
        const QString url = base + path;
        const QByteArray good = noisePng(20 + n);
        // The broken body answers the first request and the good picture answers those after it.
        cloud->answerOnce("GET", path, c.broken);
        cloud->answer("GET", path, image(good));

        QSignalSpy changed(library.get(), &ArtSlideSource::changed);
        EXPECT_EQ(prefetch(*library, {url}), 0);
        // A run that wrote nothing does not announce a change.
        EXPECT_EQ(changed.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(library->cachePathFor(url)));
        EXPECT_EQ(library->imageFor(url), QUrl(url));

        EXPECT_EQ(prefetch(*library, {url}), 1);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(fileBytes(library->cachePathFor(url)), good);
        // The failure was not remembered against the address, so the second prefetch asked again.
        EXPECT_EQ(cloud->count("GET", path), 2);
    }
}

// The limit must hold both when the server announces the size and when the body simply runs until
// the connection closes.
TEST_F(GameArtLibraryTest, ABodyPast16MiBIsCutOffAndNotKept) {
    struct Case {
        const char* name;
        bool announced;
    };
    const Case cases[] = {{"with a Content-Length", true}, {"delimited by the close", false}};
    auto library = make();
    // It begins as a valid PNG, so its length is the reason it is refused. At 40 MiB it lies far
    // above the limit, which leaves the server with plenty unsent when the library hangs up.
    const QByteArray huge = paddedPng(40 * 1024 * 1024);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/img/huge-%1.png").arg(n++);
        const QString after = QStringLiteral("/img/after-%1.png").arg(n);
        CloudAnswer answer = image(huge);
        // Without a Content-Length the library can notice the excess only by counting what it
        // receives.
        answer.noLength = !c.announced;
        cloud->answer("GET", path, answer);
        cloud->answer("GET", after, image(noisePng(30 + n)));

        // The queue goes on with the next address.
        EXPECT_EQ(prefetch(*library, {base + path, base + after}), 1);
        EXPECT_FALSE(QFileInfo::exists(library->cachePathFor(base + path)));
        EXPECT_TRUE(library->isCached(base + after));
        // The delivery is recorded on the server's side, possibly after the client has moved on,
        // so its entry is waited for.
        ASSERT_TRUE(waitUntil([&] {
            for (const test::CloudDelivery& d : cloud->deliveries())
                if (d.path == path) return true;
            return false;
        }));
        // Fewer bytes sent than the answer holds means that the transfer was broken off, not read
        // to its end and then thrown away.
        for (const test::CloudDelivery& d : cloud->deliveries())
            if (d.path == path) EXPECT_LT(d.sentBytes, d.answerBytes);
    }
}

TEST_F(GameArtLibraryTest, AReorderedWallpaperListChangesNothingAndANewOneReshuffles) {
    // 30 are offered, which is more than the 24 the library keeps.
    QStringList many;
    for (int i = 0; i < 30; ++i) many << QStringLiteral("/img/w%1.png").arg(i);
    auto library = make();
    answerWallpapers(many);
    loadAll(*library);
    QStringList first;
    for (int i = 0; i < 24; ++i) first << base + many[i];
    EXPECT_EQ(sorted(library->wallpapers()), sorted(first));
    // Stored in the server's order, the first 24.
    EXPECT_EQ(QJsonDocument::fromJson(prefs.value("agent.wallpapers.json").toString().toUtf8())
                  .array()
                  .toVariantList()
                  .size(),
              24);
    EXPECT_EQ(QJsonDocument::fromJson(prefs.value("agent.wallpapers.json").toString().toUtf8())
                  .array()
                  .first()
                  .toString(),
              base + "/img/w0.png");

    // The shuffled order as shown now. It must survive a load whose answer holds the same
    // addresses in another order.
    const QStringList shown = library->wallpapers();
    // The same 24 turned round, so w23 now comes first.
    QStringList reordered = many.mid(0, 24);
    std::reverse(reordered.begin(), reordered.end());
    answerWallpapers(reordered);
    // Stays attached for the rest of the test, so the counts add up: 0, then 1, then 2.
    QSignalSpy changed(library.get(), &ArtSlideSource::changed);
    loadAll(*library);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(library->wallpapers(), shown);
    // The stored list follows the server's new order even though the shown one did not change.
    EXPECT_EQ(QJsonDocument::fromJson(prefs.value("agent.wallpapers.json").toString().toUtf8())
                  .array()
                  .first()
                  .toString(),
              base + "/img/w23.png");

    QStringList replaced = reordered;
    // Index 5 of the reversed list is w18, so one address is exchanged and the size stays at 24.
    replaced[5] = "/img/new.png";
    answerWallpapers(replaced);
    loadAll(*library);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(library->wallpapers().contains(base + "/img/new.png"));
    EXPECT_EQ(library->wallpapers().size(), 24);

    // The wallpapers follow the server: an empty answer empties them.
    answerWallpapers({});
    loadAll(*library);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(library->wallpapers().isEmpty());
}

// Whatever is wrong with the games answer, the stored games must stay as they are, and the load
// must still go on to the wallpapers and the downloads.
TEST_F(GameArtLibraryTest, AMalformedGamesAnswerKeepsTheStoredGamesAndGoesOn) {
    struct Case {
        const char* name;
        CloudAnswer answer;
    };
    const Case cases[] = {
        {"an array", CloudAnswer::json(200, R"([{"title":"X","screenshots":["/x.png"]}])")},
        {"an HTML page", CloudAnswer{200, "<html><body>gateway</body></html>", "text/html"}},
        {"text that is not UTF-8", CloudAnswer::json(200, "{\"items\":[\xff\xfe]}")},
        {"a server error", CloudAnswer::json(500, R"({"message":"down"})")},
        {"no items", CloudAnswer::json(200, R"({"items":{}})")},
    };
    // Passed through GameArt, so the stored text has the form that the library itself writes.
    const QJsonArray stored{
        GameArt::fromJson(gameJson("kept", {"/img/kept.png"}, std::nullopt)).toJson()};
    const QString storedText = QString::fromUtf8(json(stored));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are reset for each row, so one row's results cannot help the next to pass.
        prefs.setValue("agent.games.json", storedText);
        prefs.remove("agent.wallpapers.json");
        const QString wallpaper = QStringLiteral("/img/mal-%1.png").arg(n++);
        cloud->answer("GET", kGamesPath, c.answer);
        answerWallpapers({wallpaper});
        cloud->answer("GET", wallpaper, image(noisePng(40 + n)));

        auto library = make();
        loadAll(*library);
        ASSERT_EQ(library->games().size(), 1);
        EXPECT_EQ(library->games().first().slug, "kept");
        // The stored text is compared as a whole, so a bad answer must not have touched it.
        EXPECT_EQ(prefs.value("agent.games.json").toString(), storedText);
        // The wallpapers and the prefetch went on.
        EXPECT_EQ(library->wallpapers(), QStringList({base + wallpaper}));
        EXPECT_TRUE(library->isCached(base + wallpaper));
        // The flag is cleared after a failed games request as well; if it stayed set, later loads
        // would be turned away.
        EXPECT_FALSE(library->loading());
    }
}

TEST_F(GameArtLibraryTest, ASecondLoadWhileOneRunsReturnsAtOnce) {
    CloudAnswer held = CloudAnswer::json(
        200, json(QJsonObject{{"items", QJsonArray{gameJson("late", {"/img/l.png"}, {})}}}));
    // The server keeps this answer back until releaseHeld, which leaves the first load in the
    // middle of its games request.
    held.hold = true;
    cloud->answer("GET", kGamesPath, held);
    auto library = make();

    bool firstDone = false;
    ASSERT_TRUE(library->load([&] { firstDone = true; }));
    EXPECT_TRUE(library->loading());
    ASSERT_TRUE(waitUntil([&] { return cloud->heldCount() == 1; }));

    bool secondDone = false;
    // The refused call returns false and runs its callback before returning, so its caller is not
    // left waiting for the first load.
    EXPECT_FALSE(library->load([&] { secondDone = true; }));
    EXPECT_TRUE(secondDone);  // before load returned
    EXPECT_TRUE(library->games().isEmpty());
    // Gives a wrongly sent second request time to reach the server before the counts are read.
    test::spinFor(50);
    EXPECT_EQ(cloud->count("GET", kGamesPath), 1);
    // The wallpapers are asked for after the games have been answered, so there is no such request
    // while that answer is held.
    EXPECT_EQ(cloud->count("GET", kWallpapersPath), 0);

    cloud->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_FALSE(library->loading());
    ASSERT_EQ(library->games().size(), 1);
    EXPECT_EQ(library->games().first().slug, "late");
    // The first load went on from where it was held and asked once.
    EXPECT_EQ(cloud->count("GET", kWallpapersPath), 1);
}

}  // namespace quillarene
