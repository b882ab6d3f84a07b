// The catalogue answers below are hand-written in the shapes the three catalogues answer in;
// none was recorded from the real services.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "core/cloud/music_proxy.h"
#include "music/music_http.h"
#include "music/music_providers.h"
#include "music/music_search.h"
#include "music/music_texts.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/test_ca.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::CloudAnswer;

// Starts with "&" because it follows a first parameter; the unfiltered "top" address drops that
// character with mid(1). The scripted addresses include the whole query, so a change in parameter
// order makes a request miss its answer.
const QString radioTail = "&limit=90&hidebroken=true&order=clickcount&reverse=true";

// Takes arrays and objects. A bare string or number would come out as "{}" through toObject(), so
// tests that need such a body write it by hand.
QByteArray json(const QJsonValue& v) {
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// A hand-written station entry in the directory's shape.
QJsonObject station(const QString& id, const QString& name, const QString& url,
                    const QString& codec = "MP3", int lastcheckok = 1, int hls = 0) {
    // The defaults describe a station that passes the filter, so a test changes just the member it
    // is about. The blank entry in the tags has to be skipped when the subtitle is built.
    return QJsonObject{{"stationuuid", id},
                       {"name", name},
                       {"url_resolved", url},
                       {"codec", codec},
                       {"lastcheckok", lastcheckok},
                       {"hls", hls},
                       {"country", "Iran"},
                       {"tags", "pop, ,rock,jazz"},
                       {"favicon", "https://img.example/" + id + ".png"}};
}

struct Catalogues : ::testing::Test {
    test::FakeClock clock;
    test::FakeCloud cloud;
    void SetUp() override {
        // The relay settings are global to the process. Clearing them before and after each test
        // keeps a relay set by one test from rerouting the requests of the next.
        configureMusicProxy(std::nullopt, std::nullopt);
        cloud.serveTls(test::testCa().serverCertificate, test::testCa().serverKey);
        ASSERT_TRUE(cloud.listen());
    }
    void TearDown() override { configureMusicProxy(std::nullopt, std::nullopt); }
    std::unique_ptr<MusicHttp> http() {
        // The test authority has to be handed over, or the TLS handshake with the fake cloud
        // fails. Time limits run on the fake clock and so pass when a test advances it.
        return std::make_unique<MusicHttp>(clock, QList<QSslCertificate>{test::testCa().authority});
    }
    QString base() const { return cloud.baseUrl(); }
    // Five mirrors are played by one server under the prefixes /m1 to /m5, so the recorded paths
    // show which mirror was asked and in what order.
    QStringList mirrors() const {
        QStringList m;
        for (int i = 1; i <= 5; ++i) m << base() + "/m" + QString::number(i);
        return m;
    }
    // Runs a call that answers through a callback and turns it into a plain return value. It works
    // for an answer given at once as well as for one that needs the event loop. After ten seconds
    // without an answer the expectation fails and a "none" exception is returned, so the caller
    // still has a value to compare.
    template <typename Fn>
    MusicTracksResult wait(Fn start) {
        std::optional<MusicTracksResult> r;
        start([&](MusicTracksResult v) { r = std::move(v); });
        EXPECT_TRUE(test::waitUntil([&] { return r.has_value(); }, 10000));
        return r.value_or(MusicException{"none"});
    }
    QStringList pathsSeen() const {
        QStringList p;
        for (const auto& r : cloud.requests()) p << r.path;
        return p;
    }
};

// Gives an empty list for a failure as well as for a catalogue without tracks. A test that must
// tell them apart looks at errorOf or at the variant itself.
QStringList titles(const MusicTracksResult& r) {
    QStringList out;
    if (auto* l = std::get_if<MusicTrackList>(&r))
        for (const auto& t : *l) out << t->title();
    return out;
}

QString errorOf(const MusicTracksResult& r) {
    auto* e = std::get_if<MusicException>(&r);
    return e ? e->message : QString();
}

TEST_F(Catalogues, RadioSearchAsksTheDirectoryAndKeepsOnlyPlayableStations) {
    // Each refused entry breaks one rule. Bravo is a playlist despite the capitals and the query
    // after its extension, Charlie has the wrong codec, Delta failed its last check, Echo is HLS,
    // Golf is neither http nor https, and Hotel is a .pls file. The second "a" repeats an id
    // already taken, and the bare 5 is not an object. "aac+" in small letters and a plain http
    // stream both pass.
    QJsonArray answer;
    answer.append(station("a", "  Alpha  ", "https://s.example/a"));
    answer.append(station("b", "Bravo", "https://s.example/b.M3U8?x=1"));  // playlist
    answer.append(station("c", "Charlie", "https://s.example/c", "OGG"));
    answer.append(station("d", "Delta", "https://s.example/d", "MP3", 0));
    answer.append(station("e", "Echo", "https://s.example/e", "MP3", 1, 1));
    answer.append(station("f", "Foxtrot", "https://s.example/f", "aac+"));
    answer.append(station("a", "Alpha again", "https://s.example/a2"));  // repeat
    answer.append(station("g", "Golf", "ftp://s.example/g"));
    answer.append(station("h", "Hotel", "https://s.example/h.pls"));
    answer.append(station("i", QString(100, QChar('x')), "http://s.example/i"));
    answer.append(QJsonValue(5));
    // The text is trimmed and then encoded: spaces become "+", "&" becomes %26 so it cannot start
    // a new parameter, and the Persian letters go out as their UTF-8 bytes.
    cloud.answer("GET", "/m1/json/stations/search?name=pop+rock+%26+%D8%B1%D8%A7" + radioTail,
                 CloudAnswer::json(200, json(answer)));
    RadioBrowserProvider radio(http(), mirrors());
    const auto r = wait([&](auto d) { radio.search("  pop rock & را ", d); });
    // The 100-character name comes back cut to 80.
    EXPECT_EQ(titles(r), (QStringList{"Alpha", "Foxtrot", QString(80, QChar('x'))}));
    const auto& list = std::get<MusicTrackList>(r);
    // Country first, then the first two tags that are not blank; "jazz" is the third and is left
    // off.
    EXPECT_EQ(list[0]->subtitle(), "Iran · pop · rock");
    EXPECT_TRUE(list[0]->live());
    EXPECT_EQ(list[0]->seconds(), 0);
    EXPECT_EQ(list[0]->coverUrl(), "https://img.example/a.png");
}

TEST_F(Catalogues, RadioBrowsePathsAndTheFirstThirtyOfNinety) {
    QJsonArray ninety;
    // Four of every nine stations are MP3, which gives 40 usable ones out of 90. The first seven
    // groups of nine supply 7 * 4 = 28 titles, and the next group starts at S63, so the thirtieth
    // is S64. Cutting to thirty before filtering would leave far fewer.
    for (int i = 0; i < 90; ++i)
        ninety.append(station(QString::number(i), "S" + QString::number(i),
                              "https://s.example/" + QString::number(i),
                              i % 9 < 4 ? "MP3" : "FLAC"));  // 40 acceptable
    // A two-letter key such as "ir" is sent as an upper-case country code, "top" sends no filter,
    // and "lo fi" is sent as a tag.
    cloud.answer("GET", "/m1/json/stations/search?countrycode=IR" + radioTail,
                 CloudAnswer::json(200, json(ninety)));
    cloud.answer("GET", "/m1/json/stations/search?" + radioTail.mid(1),
                 CloudAnswer::json(200, "[]"));
    cloud.answer("GET", "/m1/json/stations/search?tag=lo+fi" + radioTail,
                 CloudAnswer::json(200, "{}"));
    RadioBrowserProvider radio(http(), mirrors());
    const auto ir = wait([&](auto d) { radio.browse("ir", d); });
    ASSERT_EQ(titles(ir).size(), 30);
    EXPECT_EQ(titles(ir).first(), "S0");
    EXPECT_EQ(titles(ir).last(), "S64");
    EXPECT_TRUE(titles(wait([&](auto d) { radio.browse("top", d); })).isEmpty());
    const auto tag = wait([&](auto d) { radio.browse("lo fi", d); });
    EXPECT_TRUE(std::holds_alternative<MusicTrackList>(tag));  // wrong shape: empty, no failure
}

TEST_F(Catalogues, TheMirrorThatAnsweredGoesFirstAndAFailureMovesOnInTheFixedOrder) {
    const QString path = "/json/stations/search?name=x" + radioTail;
    // The one-time answer is used up before the standing one for the same address. The first
    // search therefore sees /m1 fail and moves to /m2, while a later visit to /m1 succeeds.
    cloud.answerOnce("GET", "/m1" + path, CloudAnswer::json(500, "{}"));
    cloud.answer("GET", "/m2" + path, CloudAnswer::json(200, "[]"));
    cloud.answer("GET", "/m1" + path, CloudAnswer::json(200, "[]"));
    RadioBrowserProvider radio(http(), mirrors());
    wait([&](auto d) { radio.search("x", d); });
    EXPECT_EQ(pathsSeen(), (QStringList{"/m1" + path, "/m2" + path}));
    EXPECT_EQ(radio.lastGood(), mirrors()[1]);
    wait([&](auto d) { radio.search("x", d); });
    // Two requests came from the first search and one from the second, which started at /m2 and
    // had no need to go on.
    EXPECT_EQ(pathsSeen().size(), 3);  // the last good mirror alone
    cloud.answerOnce("GET", "/m2" + path, CloudAnswer::json(503, "{}"));
    wait([&](auto d) { radio.search("x", d); });
    // After /m2 fails the search goes back to the start of the list, so /m1 comes next and not
    // /m3.
    EXPECT_EQ(pathsSeen().mid(3), (QStringList{"/m2" + path, "/m1" + path}));
    EXPECT_EQ(radio.lastGood(), mirrors()[0]);
    // Every mirror failing: the last failure's text.
    for (const QString& m : {"/m1", "/m2", "/m3", "/m4", "/m5"})
        cloud.answer("GET", m + path, CloudAnswer::json(404, "{}"));
    EXPECT_EQ(errorOf(wait([&](auto d) { radio.search("x", d); })),
              texts::musicBadAnswerPrefix + "404)");
}

TEST_F(Catalogues, AudiusFindsItsHostsEncodesTheIdInTheAddressAndKeepsTheRawId) {
    // Of the three entries just the https address becomes a host: the plain http one and the
    // number are passed over.
    cloud.answer(
        "GET", "/discovery",
        CloudAnswer::json(
            200,
            json(QJsonObject{{"data", QJsonArray{base() + "/h1", "http://plain.example", 7}}})));
    QJsonArray data;
    // The id holds a space and a slash to show where it is encoded and where it is not. The larger
    // artwork is not https, so the 150x150 one is taken after trimming. A duration of 215.9 is cut
    // to 215 seconds.
    data.append(QJsonObject{{"id", "a b/c"},
                            {"title", " Song "},
                            {"user", QJsonObject{{"name", " Artist "}}},
                            {"duration", 215.9},
                            {"artwork", QJsonObject{{"480x480", "http://x"},
                                                    {"150x150", " https://art.example/150 "}}}});
    // An explicit false removes a track, whereas a missing is_streamable, as in the next entry,
    // lets it stay. A duration given as a string counts as 0, and a numeric id drops the track.
    data.append(QJsonObject{{"id", "2"}, {"title", "Off"}, {"is_streamable", false}});
    data.append(QJsonObject{{"id", "3"}, {"title", "Kept"}, {"duration", "12"}});
    data.append(QJsonObject{{"id", 4}, {"title", "Numeric id"}});
    cloud.answer("GET", "/h1/v1/tracks/trending?limit=30&app_name=QuillareneTalk",
                 CloudAnswer::json(200, json(QJsonObject{{"data", data}})));
    // "trending" has an address of its own; other keys, like the " chill out " below, go through
    // the search address after trimming.
    cloud.answer("GET", "/h1/v1/tracks/search?query=chill+out&limit=30&app_name=QuillareneTalk",
                 CloudAnswer::json(200, json(QJsonObject{{"data", QJsonArray{}}})));
    AudiusProvider audius(http(), base() + "/discovery");
    const auto r = wait([&](auto d) { audius.browse("trending", d); });
    ASSERT_EQ(titles(r), (QStringList{"Song", "Kept"}));
    const auto& t = std::get<MusicTrackList>(r);
    EXPECT_EQ(t[0]->id(), "a b/c");
    EXPECT_EQ(t[0]->dedupKey(), musicSourceKey(MusicSource::audius) + ":a b/c");
    // Inside a path a space must be %20, not the "+" of a query, and an unencoded slash would
    // split the id into two path segments.
    EXPECT_EQ(t[0]->url(), base() + "/h1/v1/tracks/a%20b%2Fc/stream?app_name=QuillareneTalk");
    EXPECT_EQ(t[0]->subtitle(), "Artist");
    EXPECT_EQ(t[0]->seconds(), 215);
    EXPECT_EQ(t[0]->coverUrl(), "https://art.example/150");
    EXPECT_EQ(t[1]->seconds(), 0);
    EXPECT_EQ(audius.cachedHosts(), QStringList{base() + "/h1"});
    wait([&](auto d) { audius.browse(" chill out ", d); });
    EXPECT_EQ(cloud.count("GET", "/discovery"), 1);  // the cache answers
}

TEST_F(Catalogues, AudiusTotalFailureEmptiesTheHostCache) {
    cloud.answer("GET", "/discovery",
                 CloudAnswer::json(
                     200, json(QJsonObject{{"data", QJsonArray{base() + "/h1", base() + "/h2"}}})));
    AudiusProvider audius(http(), base() + "/discovery");
    // Neither host has a scripted track answer, so both give 404, and the search fails once the
    // list is used up.
    const auto r = wait([&](auto d) { audius.search("x", d); });
    EXPECT_EQ(errorOf(r), texts::musicBadAnswerPrefix + "404)");
    EXPECT_EQ(cloud.requests().size(), 3u);  // discovery, then both hosts
    // Emptying the cache makes the next search ask the discovery address again instead of
    // repeating hosts that have just failed. That second discovery finds no host at all, which has
    // its own message.
    EXPECT_TRUE(audius.cachedHosts().isEmpty());
    cloud.answer("GET", "/discovery", CloudAnswer::json(200, R"({"data":[]})"));
    EXPECT_EQ(errorOf(wait([&](auto d) { audius.search("x", d); })),
              texts::musicAudiusServerUnavailable);
}

TEST_F(Catalogues, JamendoNeedsItsKeyAndAsksInItsParameterOrder) {
    // The Jamendo host is a host name: the test's server answers on 127.0.0.1:port.
    JamendoProvider jamendo(http(), QString("127.0.0.1:%1").arg(cloud.port()));
    EXPECT_FALSE(jamendo.isEnabled());
    EXPECT_EQ(errorOf(wait([&](auto d) { jamendo.search("x", d); })), texts::musicJamendoNoKey);
    // The space shows that the client id is encoded as well: it appears as "id+1" in the address
    // below.
    jamendo.setClientId(QString("id 1"));
    ASSERT_TRUE(jamendo.isEnabled());
    QJsonArray results;
    // Unlike the Audius provider, this one accepts a numeric id and turns 1234 into "1234". Of the
    // other two entries one has plain http audio and the other a blank name, so both are dropped.
    results.append(QJsonObject{{"id", 1234},
                               {"name", "One"},
                               {"audio", "https://a.example/1"},
                               {"artist_name", " Band "},
                               {"image", "https://i.example/1"},
                               {"duration", 61}});
    results.append(QJsonObject{{"id", "5"}, {"name", "Plain"}, {"audio", "http://a.example/5"}});
    results.append(QJsonObject{{"id", "6"}, {"name", " "}, {"audio", "https://a.example/6"}});
    // The fixed parameters come first, then the search text or the tag, and the order last. A
    // search is sorted by relevance and both browse forms by the week's popularity.
    const QString head =
        "/v3.0/tracks/?client_id=id+1&format=json&limit=30&audioformat=mp32&imagesize=300"
        "&include=musicinfo";
    cloud.answer("GET", head + "&search=night+sky&order=relevance",
                 CloudAnswer::json(200, json(QJsonObject{{"results", results}})));
    cloud.answer("GET", head + "&order=popularity_week", CloudAnswer::json(200, "{}"));
    cloud.answer("GET", head + "&tags=rock&order=popularity_week", CloudAnswer::json(200, "[]"));
    const auto r = wait([&](auto d) { jamendo.search(" night sky ", d); });
    ASSERT_EQ(titles(r), QStringList{"One"});
    EXPECT_EQ(std::get<MusicTrackList>(r)[0]->id(), "1234");
    EXPECT_EQ(std::get<MusicTrackList>(r)[0]->seconds(), 61);
    EXPECT_TRUE(titles(wait([&](auto d) { jamendo.browse("popular", d); })).isEmpty());
    EXPECT_TRUE(titles(wait([&](auto d) { jamendo.browse("rock", d); })).isEmpty());
    // One request for the search and one for each browse. The attempt made before the key was set
    // sent nothing.
    EXPECT_EQ(cloud.requests().size(), 3u);
}

TEST_F(Catalogues, RelayThenDirect) {
    const QString target = base() + "/m1/json/stations/search?name=a" + radioTail;
    // The whole target address is encoded into the parameter u, so its own "?" and "&" cannot be
    // read as part of the relay's query. The slash at the end of the configured base is dropped
    // before "/p" is added.
    const QString relayed = "/relay/p?u=" + musicQueryComponent(target) + "&k=key-1";
    configureMusicProxy(base() + "/relay/", QString("key-1"));
    ASSERT_EQ(musicProxyUrl(target), base() + relayed);
    RadioBrowserProvider radio(http(), mirrors());
    // 502 from the relay: the direct answer counts.
    cloud.answerOnce("GET", relayed, CloudAnswer::json(502, "{}"));
    cloud.answer("GET", "/m1/json/stations/search?name=a" + radioTail,
                 CloudAnswer::json(200, json(QJsonArray{station("a", "A", "https://s/a")})));
    EXPECT_EQ(titles(wait([&](auto d) { radio.search("a", d); })), QStringList{"A"});
    EXPECT_EQ(pathsSeen().size(), 2);
    // The first request is the relayed one, so these headers are sent to the relay as well.
    EXPECT_EQ(cloud.requests()[0].header("user-agent"), musicUserAgent().toUtf8());
    EXPECT_EQ(cloud.requests()[0].header("accept"), "application/json");
    // 404 from the relay is final for that mirror: no direct attempt.
    cloud.answer("GET", relayed, CloudAnswer::json(404, "{}"));
    // The result is ignored because just the order of requests matters. The first search made
    // requests 0 and 1, so 2 is this search's relayed attempt. The short spin leaves time for a
    // direct attempt to show up, and request 3 may still belong to another mirror.
    radio.search("a", [](MusicTracksResult) {});
    ASSERT_TRUE(test::waitUntil([&] { return cloud.requests().size() >= 3; }));
    test::spinFor(100);
    EXPECT_EQ(cloud.requests()[2].path, relayed);
    EXPECT_FALSE(cloud.requests().size() > 3 &&
                 cloud.requests()[3].path == "/m1/json/stations/search?name=a" + radioTail);
}

TEST_F(Catalogues, TheDeadlineCoversTheWholeAnswerOfADrippingServer) {
    CloudAnswer drip = CloudAnswer::json(200, "[");
    drip.dripMs = 100;
    drip.dripLength = 100000;  // under the cap: only time can end it
    cloud.answer("GET", "/slow", drip);
    MusicHttp client(clock, {test::testCa().authority});
    std::optional<MusicJsonResult> r;
    musicGetJson(client, base() + "/slow", nullptr, [&](MusicJsonResult v) { r = v; });
    test::spinFor(1000);  // bytes keep coming: only our own deadline can end it
    EXPECT_FALSE(r.has_value());
    // The second spent above in real time does not count, since the client measures on the fake
    // clock. 7999 ms leave the request running and one more ends it at 8000, even though bytes are
    // still arriving.
    clock.advance(7999);
    test::spinFor(50);
    EXPECT_FALSE(r.has_value());
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return r.has_value(); }));
    EXPECT_EQ(std::get<MusicException>(*r).message, texts::musicNoAnswer);
}

TEST_F(Catalogues, AnswersOverEightMebibytesAndBadBodiesAreConnectionFailures) {
    struct Case {
        const char* path;
        QByteArray body;
        QString text;
    };
    // These cover a body one byte over the cap, text that is not JSON, a lone 0xE9 byte that is
    // not valid UTF-8, and two values in one body. The status is 200 each time, so it is the body
    // that causes the failure.
    const QList<Case> cases{
        {"/big", QByteArray(MusicHttp::jsonCap + 1, ' '), texts::musicNoConnection},
        {"/html", "<html></html>", texts::musicNoConnection},
        {"/latin1", "\"\xE9\"", texts::musicNoConnection},
        {"/two", "[1] [2]", texts::musicNoConnection},
    };
    MusicHttp client(clock, {test::testCa().authority});
    for (const Case& c : cases) {
        cloud.answer("GET", c.path, CloudAnswer::json(200, c.body));
        std::optional<MusicJsonResult> r;
        musicGetJson(client, base() + c.path, nullptr, [&](MusicJsonResult v) { r = v; });
        ASSERT_TRUE(test::waitUntil([&] { return r.has_value(); }, 10000)) << c.path;
        ASSERT_TRUE(std::holds_alternative<MusicException>(*r)) << c.path;
        EXPECT_EQ(std::get<MusicException>(*r).message, c.text) << c.path;
    }
    // A bare string is a complete JSON value, so a body need not be an array or an object to be
    // accepted.
    cloud.answer("GET", "/text", CloudAnswer::json(200, "\"hi\""));
    std::optional<MusicJsonResult> r;
    musicGetJson(client, base() + "/text", nullptr, [&](MusicJsonResult v) { r = v; });
    ASSERT_TRUE(test::waitUntil([&] { return r.has_value(); }));
    EXPECT_EQ(std::get<QJsonValue>(*r).toString(), "hi");
}

TEST_F(Catalogues, AServerTheClientDoesNotTrustIsAConnectionFailure) {
    cloud.answer("GET", "/x", CloudAnswer::json(200, "[]"));
    MusicHttp client(clock);  // no test authority
    std::optional<MusicJsonResult> r;
    musicGetJson(client, base() + "/x", nullptr, [&](MusicJsonResult v) { r = v; });
    ASSERT_TRUE(test::waitUntil([&] { return r.has_value(); }));
    EXPECT_EQ(std::get<MusicException>(*r).message, texts::musicNoConnection);
    // The handshake is refused before the HTTP request is sent, so the server has nothing
    // recorded.
    EXPECT_TRUE(cloud.requests().isEmpty());
}

// ---- the search over providers that answer as scripted ----

class ScriptedProvider : public MusicProvider {
public:
    ScriptedProvider(MusicSource s, MusicTracksResult answer, bool enabled = true)
        : source_(s), answer_(std::move(answer)), enabled_(enabled) {}
    MusicSource source() const override { return source_; }
    bool isEnabled() const override { return enabled_; }
    // Answers on a later turn of the event loop, so the caller has to keep its state until then;
    // browse below answers before it returns. When throws is set, the exception leaves before
    // anything is scheduled and done is not called.
    void search(const QString& text, MusicTracksDone done) override {
        seen << "search:" + text;
        if (throws) throw std::runtime_error("bug");
        QTimer::singleShot(0, this, [this, done] { done(answer_); });
    }
    void browse(const QString& key, MusicTracksDone done) override {
        seen << "browse:" + key;
        done(answer_);
    }
    QStringList seen;
    bool throws = false;

private:
    MusicSource source_;
    MusicTracksResult answer_;
    bool enabled_;
};

// Uses the id as the title and as the end of the address, so a track can be recognised by its id
// alone. Radio tracks are marked live.
MusicTrackList tracks(MusicSource s, QStringList ids) {
    MusicTrackList out;
    for (const QString& id : ids)
        out << std::make_shared<const MusicTrack>(s, id, id, "", "https://x/" + id, std::nullopt, 0,
                                                  s == MusicSource::radio);
    return out;
}

// An empty set of sources means no restriction: every enabled provider is asked.
MusicResults runSearch(MusicSearch& search, const QSet<MusicSource>& sources) {
    std::optional<MusicResults> r;
    search.search("q", sources, [&](MusicResults v) { r = v; });
    EXPECT_TRUE(test::waitUntil([&] { return r.has_value(); }));
    return r.value_or(MusicResults{});
}

TEST(MusicSearch, MergesOneByOneInProviderOrderAndReportsEachFailure) {
    ScriptedProvider radio(MusicSource::radio, tracks(MusicSource::radio, {"r1", "r2", "r3"}));
    ScriptedProvider audius(MusicSource::audius, tracks(MusicSource::audius, {"r1"}));
    ScriptedProvider jamendo(MusicSource::jamendo, tracks(MusicSource::jamendo, {"j1", "j2"}));
    MusicSearch search({&radio, &audius, &jamendo});
    MusicResults r = runSearch(search, {});
    QStringList order;
    for (const auto& t : r.tracks) order << musicSourceKey(t->source()) + ":" + t->id();
    // One track is taken from each provider per round: r1, r1, j1, then r2 and j2 since Audius has
    // run out, then r3. Both r1 tracks stay because a track's identity includes its source.
    EXPECT_EQ(order, (QStringList{"rb:r1", "au:r1", "jm:j1", "rb:r2", "jm:j2", "rb:r3"}));
    EXPECT_TRUE(r.errors.isEmpty());

    ScriptedProvider failing(MusicSource::audius, MusicException{texts::musicNoAnswer});
    ScriptedProvider off(MusicSource::jamendo, tracks(MusicSource::jamendo, {"j"}), false);
    MusicSearch second({&radio, &failing, &off});
    r = runSearch(second, {});
    EXPECT_EQ(r.tracks.size(), 3);
    EXPECT_EQ(r.errors, (QHash<MusicSource, QString>{{MusicSource::audius, texts::musicNoAnswer}}));
    // A disabled provider is not asked and does not count as a failure, so it has no entry in the
    // errors.
    EXPECT_TRUE(off.seen.isEmpty());

    // With nobody left to ask, the search still has to call back with an empty result, or the
    // caller would wait for good.
    r = runSearch(second, {MusicSource::jamendo});
    EXPECT_TRUE(r.tracks.isEmpty());
    EXPECT_TRUE(r.errors.isEmpty());
}

TEST(MusicSearch, AProviderThatThrowsReportsTheGeneralTextAndBrowseNamesOneSource) {
    ScriptedProvider radio(MusicSource::radio, tracks(MusicSource::radio, {"r1"}));
    ScriptedProvider audius(MusicSource::audius, tracks(MusicSource::audius, {"a1"}));
    audius.throws = true;
    MusicSearch search({&radio, &audius});
    // The exception is caught for that provider alone and becomes a general message; the radio
    // track still arrives.
    MusicResults r = runSearch(search, {MusicSource::radio, MusicSource::audius});
    EXPECT_EQ(r.tracks.size(), 1);
    EXPECT_EQ(r.errors.value(MusicSource::audius), texts::musicResultsFailed);
    std::optional<MusicResults> b;
    search.browse(MusicSource::audius, "chill", [&](MusicResults v) { b = v; });
    // No waiting is needed, because this provider's browse answers directly and ignores the throws
    // flag.
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(audius.seen.last(), "browse:chill");
    EXPECT_EQ(search.providersFor(MusicSource::jamendo), nullptr);
}

// ---- request settings and text helpers ----

TEST(MusicRelay, SettingsAndTheRelayedForm) {
    struct Case {
        std::optional<QString> base, key;
        QString expect;  // "" when no relay
    };
    const QList<Case> cases{
        {QString(" https://r.example/ "), QString(" k "), "https://r.example"},
        {QString("https://r.example//"), QString("k"), "https://r.example/"},
        {QString("http://r.example"), QString("k"), ""},
        {QString("https://r.example"), QString(""), ""},
        {std::nullopt, QString("k"), ""},
    };
    for (const Case& c : cases) {
        configureMusicProxy(c.base, c.key);
        EXPECT_EQ(musicProxy() ? musicProxy()->base : QString(), c.expect);
    }
    configureMusicProxy(QString("https://r.example"), QString("k&1"));
    EXPECT_EQ(musicProxyUrl("https://a.example/x?q=a b&c=é"),
              "https://r.example/p?u=https%3A%2F%2Fa.example%2Fx%3Fq%3Da+b%26c%3D%C3%A9&k=k&1");
    // An address that already points at the relay is returned unchanged, so applying the function
    // twice does not wrap it twice. A data: address has nothing to fetch and passes through as
    // well.
    EXPECT_EQ(musicProxyUrl("https://r.example/p?u=1"), "https://r.example/p?u=1");
    EXPECT_EQ(musicProxyUrl("data:audio/mp3,xx"), "data:audio/mp3,xx");
    configureMusicProxy(std::nullopt, std::nullopt);
    EXPECT_EQ(musicProxyUrl("https://a.example"), "https://a.example");
    // Letters, digits and "-._~" stay as they are, a space becomes "+", and other characters such
    // as "*" are percent-encoded.
    EXPECT_EQ(musicQueryComponent("-._~ Az09*"), "-._~+Az09%2A");
}

TEST(MusicText, ACutNeverEndsOnALoneHighSurrogate) {
    const QString note = QString::fromUtf8("\xF0\x9F\x8E\xB5");  // one character, two units
    // Counting in UTF-16 units, a cut at 3 would fall between the two halves of the note, so it
    // backs up to 2. A cut at 4 holds the whole pair.
    EXPECT_EQ(cutText("ab" + note + "c", 3), "ab");
    EXPECT_EQ(cutText("ab" + note + "c", 4), "ab" + note);
    EXPECT_EQ(cutText("abc", 80), "abc");
    // 79 letters and the two-unit note make 81 units. The limit of 80 would keep half of the note,
    // so the title ends after the 79 letters.
    QString name(79, QChar('x'));
    name += note;
    EXPECT_EQ(
        RadioBrowserProvider::parse(QJsonArray{station("s", name, "https://s/1")}).first()->title(),
        QString(79, QChar('x')));
}

}  // namespace
}  // namespace quillarene
