/*
 * Checks how the news slides are made and kept up to date. The static steps are called without any
 * network: mix() weaves house slides between fetched ones, clean() shortens texts, and parse()
 * turns three JSON documents into slides. The fixture tests then run whole refreshes against a
 * fake cloud on this machine. One refresh asks for content, stories and banners, reports its end
 * once all three are answered or given up, and replaces the fetched slides if it brought some.
 * Time moves by a FakeClock, so a test lets a request arrive before it advances the clock.
 */
#include "core/catalogue/news_feed.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include "core/cloud/endpoints.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/wait.h"

namespace quillarene {

using test::CloudAnswer;
using test::CloudRequest;
using test::FakeClock;
using test::FakeCloud;
using test::waitUntil;

namespace {

// The query is part of the path that the fake cloud compares, in scripted answers as well as in
// r.path, so it must match the request character for character.
const QString kContent = QStringLiteral("/content?take=10");
const QString kStories = QStringLiteral("/stories");
const QString kBanners = QStringLiteral("/promo-banners");

// A QJsonDocument holds an array or an object, so the two are built apart. A value that is neither
// comes out as {}, because toObject() gives an empty object for it.
QByteArray json(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// The excerpt has stray blanks and a line break; the parse test expects it folded to two words
// with one blank between them.
QJsonObject article(const QString& title, const QString& type = QStringLiteral("ARTICLE")) {
    return {{"title", title}, {"type", type}, {"excerpt", "  خلاصهٔ   خبر \n "}};
}

// Numbers the titles from 1, so articles(2, "old") gives old1 and old2. The prefix tells a test
// which answer a slide came from.
QByteArray articles(int n, const QString& prefix = QStringLiteral("a")) {
    QJsonArray items;
    for (int i = 1; i <= n; ++i) items.append(article(prefix + QString::number(i)));
    return json(QJsonObject{{"items", items}});
}

// Slides as if already parsed, titled f1 to fn. Accent 2 and the article label are what parse()
// gives an article, too.
QList<NewsSlide> fetchedArticles(int n) {
    QList<NewsSlide> out;
    for (int i = 1; i <= n; ++i)
        out.append({NewsKind::article,
                    QStringLiteral("f") + QString::number(i),
                    {},
                    {},
                    2,
                    newsKindLabel(NewsKind::article)});
    return out;
}

QStringList titles(const QList<NewsSlide>& slides) {
    QStringList out;
    for (const NewsSlide& s : slides) out.append(s.title);
    return out;
}

// The index runs from 0 to 5, as there are six house slides.
QString houseTitle(int i) { return NewsFeed::houseSlides().at(i).title; }

}  // namespace

// mix() puts one house slide after each pair of fetched slides, adds the house slides left over at
// the end and cuts the list at 20. Ten fetched slides use up five house slides, at positions 2, 5,
// 8, 11 and 14, and the sixth closes the list at 15. With 30 the house slides are spent by
// position 17, f13 and f14 follow, and the other 16 fetched slides fall away.
TEST(NewsFeedMix, HouseSlidesFollowEverySecondFetchedSlideAndTheListStopsAtTwenty) {
    struct Case {
        int fetched;
        int size;
        QList<std::pair<int, QString>> at;  // position -> title
    };
    // With nothing fetched the list is just the six house slides. A single fetched slide is no
    // full pair, yet the house slides still follow it, which makes 7.
    const QList<Case> cases{
        {0, 6, {{0, houseTitle(0)}, {5, houseTitle(5)}}},
        {1, 7, {{0, "f1"}, {1, houseTitle(0)}, {6, houseTitle(5)}}},
        {10,
         16,
         {{1, "f2"},
          {2, houseTitle(0)},
          {5, houseTitle(1)},
          {8, houseTitle(2)},
          {11, houseTitle(3)},
          {14, houseTitle(4)},
          {15, houseTitle(5)}}},
        {30, 20, {{17, houseTitle(5)}, {18, "f13"}, {19, "f14"}}},
    };
    for (const Case& c : cases) {
        const QList<NewsSlide> mixed = NewsFeed::mix(fetchedArticles(c.fetched));
        // An ASSERT, since at(pos) below needs a list that reaches the positions in the table.
        ASSERT_EQ(mixed.size(), c.size) << c.fetched;
        for (const auto& [pos, title] : c.at) EXPECT_EQ(mixed.at(pos).title, title) << c.fetched;
    }
    // The house slides' kinds and accents.
    const QList<NewsSlide>& house = NewsFeed::houseSlides();
    // House slide 2 is the one article among ads. The accents run from 0 to 5 in list order, so
    // here an accent equals its index.
    const QList<std::pair<NewsKind, int>> shape{{NewsKind::ad, 0},      {NewsKind::ad, 1},
                                                {NewsKind::article, 2}, {NewsKind::ad, 3},
                                                {NewsKind::ad, 4},      {NewsKind::ad, 5}};
    ASSERT_EQ(house.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(house[i].kind, shape[i].first);
        EXPECT_EQ(house[i].accent, shape[i].second);
        EXPECT_FALSE(house[i].imageUrl);
        EXPECT_EQ(house[i].badge, newsKindLabel(house[i].kind));
    }
}

// clean() folds white space before it compares with the limit. A text that is still too long keeps
// at most limit - 1 code units and gets the ellipsis as its last one, so 91 x become 89 x and the
// mark, 90 units in all.
TEST(NewsFeedClean, WhiteSpaceFoldsAndLongTextsAreCutWithoutSplittingAPair) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAE");  // two code units
    struct Case {
        QString in;
        int limit;
        QString out;
    };
    // Limits count UTF-16 units. After 88 x the emoji fills units 89 and 90 while the cut falls
    // after 89, so it goes; after 87 x it ends exactly at 89 and stays. In the last row the cut
    // falls after unit 81, which is the blank, and dropping that leaves 80 x and the mark.
    const QList<Case> cases{
        {QStringLiteral("  a \t\n b  "), 90, QStringLiteral("a b")},
        {QString(90, 'x'), 90, QString(90, 'x')},
        {QString(91, 'x'), 90, QString(89, 'x') + QStringLiteral("…")},
        // The cut would end between the halves of the emoji: the whole emoji goes.
        {QString(88, 'x') + emoji + QStringLiteral("yy"), 90, QString(88, 'x') + "…"},
        // The cut keeps the whole emoji when it fits.
        {QString(87, 'x') + emoji + QStringLiteral("yy"), 90, QString(87, 'x') + emoji + "…"},
        // Blanks before the cut go.
        {QString(85, 'x') + QStringLiteral("    ") + QString(10, 'z'), 90,
         QString(85, 'x') + QStringLiteral(" ") + QString(3, 'z') + "…"},
        {QString(80, 'x') + QStringLiteral(" ") + QString(20, 'z'), 82,
         QString(80, 'x') + QStringLiteral("…")},
    };
    for (const Case& c : cases) {
        const QString out = NewsFeed::clean(c.in, c.limit);
        EXPECT_EQ(out, c.out) << c.in.toStdString();
        // In a cut text the last unit is the ellipsis, so a high half just before it would be an
        // emoji that lost its low half.
        EXPECT_FALSE(out.size() > 1 && out.at(out.size() - 2).isHighSurrogate() &&
                     !out.at(out.size() - 1).isLowSurrogate());
    }
}

TEST(NewsFeedParse, MediaAddressesAndMalformedElements) {
    const QString base = QStringLiteral("https://api.example");
    struct Media {
        QJsonValue value;
        std::optional<QString> out;
    };
    const QList<Media> media{
        {QStringLiteral(" /uploads/a.jpg "), base + "/uploads/a.jpg"},
        {QStringLiteral("https://cdn.example/x.png"), QStringLiteral("https://cdn.example/x.png")},
        {QStringLiteral("http://cdn.example/x.png"), QStringLiteral("http://cdn.example/x.png")},
        {QStringLiteral("ftp://cdn.example/x.png"), std::nullopt},
        {QStringLiteral("images/x.png"), std::nullopt},
        {QStringLiteral("/static/x.png"), std::nullopt},
        {QStringLiteral("https:///x.png"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QJsonValue(7), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const Media& m : media) EXPECT_EQ(NewsFeed::mediaAddress(m.value, base), m.out);

    // Six elements make three slides: a blank title, a numeric title and a plain string are
    // dropped. A wrong type or excerpt costs less, as it falls back to an article and to an empty
    // excerpt.
    const QJsonObject content{
        {"items",
         QJsonArray{
             article(QString(91, 't'), "NEWS"), QJsonObject{{"title", "  "}},
             QJsonObject{{"title", 3}}, "not an object",
             QJsonObject{{"title", "نقد"}, {"type", "REVIEW"}, {"coverImageUrl", "/uploads/r.jpg"}},
             QJsonObject{{"title", "مقاله"}, {"type", 5}, {"excerpt", 9}}}}};
    // The first story gives two slides out of four: the video is passed over, and so is the image
    // with neither caption nor address. A caption becomes the slide's title and moves the story's
    // title to the excerpt; without a caption the story's title is used.
    const QJsonArray stories{
        QJsonObject{
            {"title", "  داستان  "},
            {"slides", QJsonArray{QJsonObject{{"mediaType", "VIDEO"}, {"mediaUrl", "/uploads/v"}},
                                  QJsonObject{{"mediaType", "IMAGE"}, {"caption", "فقط متن"}},
                                  QJsonObject{{"mediaType", "IMAGE"}, {"mediaUrl", "/uploads/s"}},
                                  QJsonObject{{"mediaType", "IMAGE"}}}}},
        QJsonObject{{"slides", QJsonArray{QJsonObject{{"mediaType", "IMAGE"},
                                                      {"mediaUrl", "https://x.example/i"}}}}},
        QJsonObject{{"title", "no slides"}}};
    // The address decides whether a banner stays: a relative one drops it, while a blank title is
    // only replaced by a default.
    const QJsonArray banners{QJsonObject{{"imageUrl", "/uploads/b.png"}, {"title", " تخفیف "}},
                             QJsonObject{{"imageUrl", "relative/b.png"}, {"title", "dropped"}},
                             QJsonObject{{"imageUrl", "https://x.example/b"}, {"title", "  "}}};

    const QList<NewsSlide> slides = NewsFeed::parse(base, QJsonDocument(content),
                                                    QJsonDocument(stories), QJsonDocument(banners));
    // The order is part of the result: content, then stories, then banners. Accents are 2, 5 and 1
    // for the three sources.
    const QList<NewsSlide> expected{
        {NewsKind::news, QString(89, 't') + "…", "خلاصهٔ خبر", std::nullopt, 2, "خبر"},
        {NewsKind::review, "نقد", "", base + "/uploads/r.jpg", 2, "نقد"},
        {NewsKind::article, "مقاله", "", std::nullopt, 2, "مقاله"},
        {NewsKind::story, "فقط متن", "داستان", std::nullopt, 5, "استوری"},
        {NewsKind::story, "داستان", "", base + "/uploads/s", 5, "استوری"},
        {NewsKind::story, "استوری کوییلارین", "", "https://x.example/i", 5, "استوری"},
        {NewsKind::ad, "تخفیف", "", base + "/uploads/b.png", 1, "تبلیغ"},
        {NewsKind::ad, "کوییلارین", "", "https://x.example/b", 1, "تبلیغ"},
    };
    ASSERT_EQ(slides.size(), expected.size()) << titles(slides).join('|').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_EQ(slides[i], expected[i]) << i;

    // Answers of the wrong shape give nothing.
    EXPECT_TRUE(NewsFeed::parse(base, QJsonDocument(stories), QJsonDocument(content),
                                QJsonDocument(content))
                    .isEmpty());
}

// The feed is built before SetUp() sets the API base, so a refresh has to use the base in force
// when it runs. Members are destroyed in reverse order, so the feed goes before the clock it was
// given.
class NewsFeedCloud : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud.listen());
        Endpoints::setApiBase(cloud.baseUrl());
    }
    void TearDown() override { Endpoints::setApiBase(QString()); }

    // Runs one refresh to its end.
    void refresh() {
        bool done = false;
        feed.refresh([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    }

    FakeCloud cloud;
    FakeClock clock;
    NewsFeed feed{clock};
};

// A refresh that brings no slide leaves the list alone and does not emit changed(). The rows fail
// by status, by unreadable body and by JSON of the wrong shape. The 500 carries three well-formed
// articles, so its status alone keeps them out.
TEST_F(NewsFeedCloud, AllThreeRequestsFailingLeavesTheHouseSlides) {
    struct Case {
        const char* name;
        CloudAnswer content, stories, banners;
    };
    CloudAnswer notUtf8{200, QByteArray("[\"\xff\xfe\"]")};
    const QList<Case> cases{
        {"statuses", CloudAnswer::json(500, articles(3)), CloudAnswer::json(404, "[]"),
         CloudAnswer::json(201, articles(2))},
        {"bodies", CloudAnswer::json(200, "{not json"), notUtf8, CloudAnswer::json(200, "")},
        {"shapes", CloudAnswer::json(200, "[]"), CloudAnswer::json(200, "{}"),
         CloudAnswer::json(200, "{\"items\":[]}")},
    };
    for (const Case& c : cases) {
        cloud.answer("GET", kContent, c.content);
        cloud.answer("GET", kStories, c.stories);
        cloud.answer("GET", kBanners, c.banners);
        // A new spy for each row, so its count starts at zero and covers one refresh.
        QSignalSpy changed(&feed, &NewsFeed::changed);
        refresh();
        EXPECT_EQ(changed.size(), 0) << c.name;
        EXPECT_EQ(feed.slides(), NewsFeed::houseSlides()) << c.name;
    }
    // Nothing listening on the port at all.
    Endpoints::setApiBase(QStringLiteral("http://127.0.0.1:1"));
    refresh();
    EXPECT_EQ(feed.slides(), NewsFeed::houseSlides());
}

// The fetched slides are a1, a2, a3, st and bn. A house slide follows a2 and another follows st;
// bn is alone in its pair and is followed by the four left over, 11 in all.
TEST_F(NewsFeedCloud, ScriptedAnswersAreMixedAndAFailedRefreshKeepsThem) {
    cloud.answer("GET", kContent, CloudAnswer::json(200, articles(3)));
    cloud.answer(
        "GET", kStories,
        CloudAnswer::json(
            200, json(QJsonArray{QJsonObject{
                     {"title", "st"},
                     {"slides", QJsonArray{QJsonObject{{"mediaType", "IMAGE"},
                                                       {"mediaUrl", "/uploads/s.jpg"}}}}}})));
    cloud.answer(
        "GET", kBanners,
        CloudAnswer::json(
            200, json(QJsonArray{QJsonObject{{"imageUrl", "/uploads/b"}, {"title", "bn"}}})));
    QSignalSpy changed(&feed, &NewsFeed::changed);
    refresh();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(titles(feed.slides()),
              (QStringList{"a1", "a2", houseTitle(0), "a3", "st", houseTitle(1), "bn",
                           houseTitle(2), houseTitle(3), houseTitle(4), houseTitle(5)}));
    EXPECT_EQ(feed.slides().at(4).imageUrl, cloud.baseUrl() + "/uploads/s.jpg");
    for (const CloudRequest& r : cloud.requests()) {
        EXPECT_EQ(r.header("accept"), "application/json");
        EXPECT_TRUE(r.header("authorization").isEmpty());
    }

    // Scripting a path again replaces its earlier answer. The spy must stay at 1 and a1 in front,
    // since a failed refresh neither clears the slides nor announces them again.
    cloud.answer("GET", kContent, CloudAnswer::json(503, ""));
    cloud.answer("GET", kStories, CloudAnswer::json(503, ""));
    cloud.answer("GET", kBanners, CloudAnswer::json(503, ""));
    refresh();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(feed.slides().first().title, "a1");
}

// Content does not answer, stories go past the size cap and banners arrive. The refresh ends when
// the last of the three is settled, with the banner as its whole result.
TEST_F(NewsFeedCloud, AHungRequestEndsAtItsLimitAndAnOversizedAnswerCountsAsNone) {
    CloudAnswer hung;
    hung.hang = true;
    cloud.answer("GET", kContent, hung);
    // Just over the cap: a valid array padded with blanks.
    QByteArray huge = "[" + QByteArray(NewsFeed::kMaxAnswerBytes, ' ') + "]";
    // The two brackets bring the body to kMaxAnswerBytes + 2.
    cloud.answer("GET", kStories, CloudAnswer::json(200, huge));
    cloud.answer(
        "GET", kBanners,
        CloudAnswer::json(
            200, json(QJsonArray{QJsonObject{{"imageUrl", "/uploads/b"}, {"title", "bn"}}})));
    bool done = false;
    feed.refresh([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return cloud.count("GET", kContent) == 1; }));
    // Real time, in which the other two requests can finish; the callback still has to wait for
    // the hung one.
    test::spinFor(200);
    EXPECT_FALSE(done);
    clock.advance(NewsFeed::kRequestTimeoutMs);
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_EQ(feed.fetched().size(), 1);
    EXPECT_EQ(feed.fetched().first().title, "bn");
}

TEST_F(NewsFeedCloud, AnOlderRefreshEndingLastDoesNotReplaceANewerResult) {
    // The first three requests wait for the test; later ones answer at once.
    int seen = 0;
    cloud.handler = [&](const CloudRequest& r) -> std::optional<CloudAnswer> {
        // Counts requests for all three paths in order of arrival, so numbers 0 to 2 belong to the
        // first refresh and its content is old1 and old2.
        const bool first = seen++ < 3;
        CloudAnswer a = CloudAnswer::json(
            200, r.path == kContent ? articles(2, first ? "old" : "new") : QByteArray("[]"));
        a.hold = first;
        return a;
    };
    bool oldDone = false;
    feed.refresh([&] { oldDone = true; });
    // All three must be held before the next refresh starts, or one of its requests could be
    // counted among the first three.
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 3; }));
    refresh();
    ASSERT_EQ(feed.fetched().first().title, "new1");
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return oldDone; }));
    EXPECT_EQ(feed.fetched().first().title, "new1");

    // An older refresh still lands when the newer one brought nothing.
    seen = 0;
    // The newer refresh now gets 500 throughout, so it must not count as a newer result: late1
    // replaces new1, which the first half left behind.
    cloud.handler = [&](const CloudRequest& r) -> std::optional<CloudAnswer> {
        const bool first = seen++ < 3;
        CloudAnswer a = first ? CloudAnswer::json(200, r.path == kContent ? articles(1, "late")
                                                                          : QByteArray("[]"))
                              : CloudAnswer::json(500, "");
        a.hold = first;
        return a;
    };
    oldDone = false;
    feed.refresh([&] { oldDone = true; });
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 3; }));
    refresh();
    cloud.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return oldDone; }));
    EXPECT_EQ(feed.fetched().first().title, "late1");
}

TEST_F(NewsFeedCloud, StartFetchesAtOnceAndEveryPeriodAndDisposeDropsWhatIsUnderWay) {
    cloud.answer("GET", kContent, CloudAnswer::json(200, articles(1)));
    cloud.answer("GET", kStories, CloudAnswer::json(200, "[]"));
    cloud.answer("GET", kBanners, CloudAnswer::json(200, "[]"));
    feed.start();
    ASSERT_TRUE(waitUntil([&] { return feed.fetched().size() == 1; }));
    EXPECT_EQ(cloud.count("GET", kContent), 1);
    // Tries the period from both sides: one millisecond short of it no second request goes out,
    // and the last millisecond sends it.
    clock.advance(NewsFeed::kPeriodMs - 1);
    test::spinFor(100);
    EXPECT_EQ(cloud.count("GET", kContent), 1);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return cloud.count("GET", kContent) == 2; }));
    // A second start fetches again and restarts the period.
    feed.start();
    ASSERT_TRUE(waitUntil([&] { return cloud.count("GET", kContent) == 3; }));
    EXPECT_TRUE(feed.timerRunning());

    CloudAnswer held = CloudAnswer::json(200, articles(4, "late"));
    held.hold = true;
    // Content alone is held, so the refresh stays open on that request while stories and banners
    // are answered.
    cloud.answer("GET", kContent, held);
    bool done = false;
    feed.refresh([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return cloud.heldCount() == 1; }));
    QSignalSpy changed(&feed, &NewsFeed::changed);
    // dispose() runs the waiting callback before it returns, as done is read below without any
    // waiting. The callback then reports an end and not a result: the held slides late1 to late4
    // do not reach the list.
    feed.dispose();
    EXPECT_TRUE(done);
    EXPECT_FALSE(feed.timerRunning());
    cloud.releaseHeld();
    // Gives the released answer real time to arrive; without it the count of zero would prove
    // nothing.
    test::spinFor(200);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(feed.fetched().first().title, "a1");
    // A disposed feed fetches no more.
    const qsizetype asked = cloud.requests().size();
    feed.start();
    clock.advance(NewsFeed::kPeriodMs);
    test::spinFor(100);
    EXPECT_EQ(cloud.requests().size(), asked);
}

}  // namespace quillarene
