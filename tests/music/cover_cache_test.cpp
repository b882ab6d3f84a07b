/*
 * Checks how an accent colour is taken from a picture, and how CoverCache loads, shares, keeps and
 * drops covers. A local TLS server picks its answer by path, and a network manager that counts
 * received bytes sits between it and the cache. Calls to get go through that manager to the
 * server, while the time limit runs on a fake clock that tests move by hand. Server counters then
 * show whether an answer came from memory or from a new request.
 */
#include "music/cover_cache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <memory>

#include "support/fake_clock.h"
#include "support/throwaway_tls.h"
#include "support/tls_http_server.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::FakeClock;
using test::ThrowawayTls;
using test::TlsHttpServer;
using test::waitUntil;

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray solid(QColor c, int w = 64, int h = 48) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    return png(image);
}

// Columns of colours, equal widths.
QByteArray stripes(const std::vector<QColor>& colours) {
    QImage image(96, 32, QImage::Format_ARGB32);
    // The image starts out uninitialised, so the stripes have to cover it fully: the number of
    // colours must divide 96, as 2 and 4 do.
    const int w = image.width() / int(colours.size());
    QPainter p(&image);
    // Source mode writes the colour with its own alpha. The default mode would blend a
    // half-transparent stripe with whatever the image already held.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (std::size_t i = 0; i < colours.size(); ++i) p.fillRect(int(i) * w, 0, w, 32, colours[i]);
    p.end();
    return png(image);
}

TEST(CoverAccent, Table) {
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<QRgb> accent;
    };
    // The mean colour keeps its hue while saturation is held to 0.45 to 0.95 and lightness to 0.42
    // to 0.62. For black that gives lightness 0.42 and saturation 0.45, so the channels lie 0.42 *
    // 0.45 = 0.189 above and below 0.42: 0.609 * 255 is 155 and 0.231 * 255 is 59. Red and blue
    // average to a purple of lightness 0.25, which is raised to 0.42.
    const std::vector<Case> cases = {
        {"red: saturation held at 0.95", solid(QColor(255, 0, 0)), qRgb(249, 6, 6)},
        {"grey: hue 0, saturation raised to 0.45", solid(QColor(128, 128, 128)), qRgb(185, 70, 70)},
        {"black: lightness raised to 0.42", solid(QColor(0, 0, 0)), qRgb(155, 59, 59)},
        {"white: lightness lowered to 0.62", solid(QColor(255, 255, 255)), qRgb(202, 114, 114)},
        {"pale blue: hue kept", solid(QColor(200, 220, 255)), qRgb(66, 133, 250)},
        {"red and blue mix to purple", stripes({QColor(255, 0, 0), QColor(0, 0, 255)}),
         qRgb(209, 5, 209)},
        {"saturated pixels outweigh grey ones",
         stripes({QColor(255, 0, 0), QColor(128, 128, 128), QColor(128, 128, 128),
                  QColor(128, 128, 128)}),
         qRgb(242, 13, 13)},
        {"pixels below half opacity are left out",
         stripes({QColor(255, 0, 0), QColor(0, 255, 0, 120)}), qRgb(249, 6, 6)},
        {"a tall narrow picture", solid(QColor(0, 0, 255), 10, 400), qRgb(6, 6, 249)},
        {"fully transparent: no accent", solid(QColor(0, 0, 0, 0)), std::nullopt},
        {"not a picture", QByteArray("<html>nope</html>"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QColor> got = coverAccentColor(c.body);
        ASSERT_EQ(got.has_value(), c.accent.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->alpha(), 255) << c.name;
        // One step of difference is allowed per channel for rounding on the way through HSL.
        EXPECT_NEAR(got->red(), qRed(*c.accent), 1) << c.name;
        EXPECT_NEAR(got->green(), qGreen(*c.accent), 1) << c.name;
        EXPECT_NEAR(got->blue(), qBlue(*c.accent), 1) << c.name;
    }
}

// Qt's own client, watched: the most body bytes any reply had received.
class WatchedNetwork : public QNetworkAccessManager {
public:
    qint64 mostReceived = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* data) override {
        // The real reply is passed on untouched and merely listened to, so the cache under test
        // behaves as it would with a plain manager.
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            mostReceived = std::max(mostReceived, received);
        });
        return reply;
    }
};

// Zeros after the end of a PNG do not stop it from decoding, so the body reaches an exact size and
// is still a picture. The size must not be smaller than the image.
QByteArray padded(QByteArray image, qint64 size) {
    image.append(QByteArray(int(size - image.size()), '\0'));
    return image;
}

class CoverCacheTest : public ::testing::Test {
protected:
    TlsHttpServer server{[](const QByteArray& path) {
        TlsHttpServer::Answer a;
        // Matching by prefix gives "/red0", "/red1" and so on the same picture under different
        // addresses, which fills the cache with separate entries.
        if (path.startsWith("/red")) {
            a.body = solid(QColor(255, 0, 0));
        } else if (path == "/exact") {
            a.body = padded(solid(QColor(0, 0, 255)), CoverCache::kMaxBytes);
        } else if (path == "/over") {
            a.body = padded(solid(QColor(0, 0, 255)), CoverCache::kMaxBytes + 1);
        } else if (path == "/empty") {
        } else if (path == "/missing") {
            a.status = 404;
            // The body is a good picture on purpose, so the 404 status alone has to cause the
            // failure.
            a.body = solid(QColor(255, 0, 0));
        } else if (path == "/clear") {
            a.body = solid(QColor(0, 0, 0, 0));
        } else if (path == "/html") {
            a.body = "<html><img src=x></html>";
        } else if (path == "/huge") {
            a.fillBytes = 50ll * 1024 * 1024;
        } else if (path == "/huge-unsized") {
            a.fillBytes = 50ll * 1024 * 1024;
            // Without a Content-Length the client cannot refuse the body from its headers and has
            // to count the bytes as they arrive.
            a.contentLength = false;
        } else if (path == "/drip") {
            a.body = solid(QColor(255, 0, 0));
            a.dripMs = 100;
        }
        return a;
    }};
    FakeClock clock;
    WatchedNetwork network;
    // Declared last because it uses the clock and the network: members are built in this order and
    // destroyed in reverse, so the cache goes first.
    CoverCache cache{clock, &network, ThrowawayTls::instance().clientConfiguration()};

    // Gets the address and waits for the answer.
    CoverCache::Answer load(const QString& url) {
        bool answered = false;
        CoverCache::Answer answer;
        cache.get(url, nullptr, [&](const CoverCache::Answer& a) {
            answered = true;
            answer = a;
        });
        EXPECT_TRUE(waitUntil([&] { return answered; }, 15000)) << url.toStdString();
        return answer;
    }
    // Gets the address and reports whether it was answered before the event loop ran.
    bool answeredAtOnce(const QString& url) {
        bool answered = false;
        cache.get(url, nullptr, [&](const CoverCache::Answer&) { answered = true; });
        return answered;
    }
};

TEST_F(CoverCacheTest, ALoadedCoverKeepsItsBytesAndAccent) {
    const QString url = server.url("/red");
    const CoverCache::Answer a = load(url);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->bytes, solid(QColor(255, 0, 0)));
    EXPECT_NEAR(a->accent.red(), 249, 1);
    ASSERT_TRUE(cache.peek(url));
    EXPECT_EQ(cache.peek(url)->bytes, a->bytes);
    EXPECT_FALSE(cache.peek(std::nullopt));
    EXPECT_FALSE(cache.peek(server.url("/red?unknown")));
}

TEST_F(CoverCacheTest, SizeAndAnswerLimits) {
    struct Case {
        const char* path;
        bool ok;
    };
    // A body of exactly kMaxBytes is accepted and one more byte is not. "/clear" decodes well but
    // has no visible pixel to take an accent from, and that counts as a failure too.
    const Case cases[] = {
        {"/exact", true},    {"/over", false},  {"/empty", false},
        {"/missing", false}, {"/clear", false}, {"/html", false},
    };
    for (const Case& c : cases) EXPECT_EQ(load(server.url(c.path)).has_value(), c.ok) << c.path;
}

TEST_F(CoverCacheTest, AnAddressThatIsNotHttpsIsNeverFetched) {
    const QString plain = QStringLiteral("http://127.0.0.1:%1/red").arg(server.port());
    for (const QString& url : {plain, QStringLiteral("HTTPS://127.0.0.1/red"),
                               QStringLiteral("file:///etc/passwd"), QString()}) {
        bool answered = false;
        cache.get(url, nullptr, [&](const CoverCache::Answer& a) {
            answered = true;
            EXPECT_FALSE(a);
        });
        EXPECT_TRUE(answered) << url.toStdString();
    }
    test::spinFor(100);
    EXPECT_EQ(server.totalRequests(), 0);
    // These refusals are not stored, unlike a failed load, so a bad address cannot push a cover
    // out of the cache.
    EXPECT_TRUE(cache.keys().isEmpty());
}

TEST_F(CoverCacheTest, TwoGetsShareOneLoad) {
    const QString url = server.url("/red");
    std::vector<CoverCache::Answer> answers;
    for (int i = 0; i < 2; ++i)
        cache.get(url, nullptr, [&](const CoverCache::Answer& a) { answers.push_back(a); });
    // The second get joins the load that the first one started, so one request answers both
    // callbacks.
    EXPECT_TRUE(cache.loading(url));
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }, 15000));
    EXPECT_EQ(server.requests("/red"), 1);
    ASSERT_TRUE(answers[0] && answers[1]);
    EXPECT_EQ(answers[0]->bytes, answers[1]->bytes);
    EXPECT_FALSE(cache.loading(url));
}

TEST_F(CoverCacheTest, AFailureIsKeptAndAnsweredAtOnce) {
    const QString url = server.url("/missing");
    EXPECT_FALSE(load(url));
    // The failure takes a place in the cache and is answered without another request, but peek
    // reports it as nothing.
    EXPECT_TRUE(answeredAtOnce(url));
    EXPECT_FALSE(cache.peek(url));
    EXPECT_EQ(server.requests("/missing"), 1);
}

TEST_F(CoverCacheTest, TheLeastRecentlyUsedLeavesFirst) {
    // Seventeen covers are one more than the cache holds, so the first one has to leave.
    for (int i = 0; i < 17; ++i) load(server.url(QStringLiteral("/red%1").arg(i)));
    EXPECT_EQ(cache.keys().size(), CoverCache::kMaxEntries);
    EXPECT_FALSE(cache.keys().contains(server.url("/red0")));
    // The second one is answered from memory; the first one is fetched again.
    EXPECT_TRUE(answeredAtOnce(server.url("/red1")));
    EXPECT_EQ(server.requests("/red1"), 1);
    // This get starts a new fetch, and storing its result pushes out another entry. By then red1
    // has just been used, which leaves red2 as the oldest.
    EXPECT_FALSE(answeredAtOnce(server.url("/red0")));
    ASSERT_TRUE(waitUntil([&] { return !cache.loading(server.url("/red0")); }, 15000));
    EXPECT_EQ(server.requests("/red0"), 2);
    // red1 was used, so red2 left when red0 came back.
    EXPECT_TRUE(cache.keys().contains(server.url("/red1")));
    EXPECT_FALSE(cache.keys().contains(server.url("/red2")));
    EXPECT_EQ(cache.keys().size(), CoverCache::kMaxEntries);
}

TEST_F(CoverCacheTest, APeekLeavesTheOrderAlone) {
    for (int i = 0; i < 16; ++i) load(server.url(QStringLiteral("/red%1").arg(i)));
    // Had this counted as a use, red1 would have left in place of red0 when the seventeenth cover
    // arrived. The keys run from the oldest to the newest.
    EXPECT_TRUE(cache.peek(server.url("/red0")));
    load(server.url("/red16"));
    EXPECT_FALSE(cache.keys().contains(server.url("/red0")));
    EXPECT_EQ(cache.keys().front(), server.url("/red1"));
    EXPECT_EQ(cache.keys().back(), server.url("/red16"));
}

TEST_F(CoverCacheTest, AHugeBodyIsCutOffNearTheLimit) {
    for (const char* path : {"/huge", "/huge-unsized"}) {
        network.mostReceived = 0;
        // The server's counters keep growing across both paths, so the checks compare against the
        // values taken here.
        const int cutBefore = server.cutOff();
        const qint64 writtenBefore = server.bodyBytesWritten();
        EXPECT_FALSE(load(server.url(path))) << path;
        // The 64 KiB on top allow for the last chunk, which can arrive before the cache has
        // counted past the limit and aborted.
        EXPECT_LE(network.mostReceived, CoverCache::kMaxBytes + 64 * 1024) << path;
        // The server sees the client go long before the body is out.
        ASSERT_TRUE(waitUntil([&] { return server.cutOff() == cutBefore + 1; })) << path;
        // The server may write more than the client reads because socket buffers take up some of
        // it, hence the wider bound of 16 MiB, still far below the 50 MiB on offer.
        EXPECT_LT(server.bodyBytesWritten() - writtenBefore, 16ll * 1024 * 1024) << path;
    }
}

TEST_F(CoverCacheTest, TheTimeLimitCoversTheWholeExchange) {
    const QString url = server.url("/drip");
    bool answered = false;
    CoverCache::Answer answer;
    cache.get(url, nullptr, [&](const CoverCache::Answer& a) {
        answered = true;
        answer = a;
    });
    // Bytes keep coming, so the connection is never idle.
    ASSERT_TRUE(waitUntil([&] { return server.bodyBytesWritten() >= 3; }));
    EXPECT_FALSE(answered);
    // The limit is counted from the start of the get and is not renewed by arriving bytes: one
    // millisecond short leaves the load running and the next one ends it.
    clock.advance(CoverCache::kTimeoutMs - 1);
    test::spinFor(50);
    EXPECT_FALSE(answered);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_FALSE(answer);
    // Running out of time is remembered like other failed loads, so a second get does not wait
    // again.
    EXPECT_TRUE(answeredAtOnce(url));
}

TEST_F(CoverCacheTest, AnAnswerForAContextThatIsGoneIsDropped) {
    auto context = std::make_unique<QObject>();
    bool called = false;
    cache.get(server.url("/red"), context.get(), [&](const CoverCache::Answer&) { called = true; });
    context.reset();
    // The load itself carries on without its context and fills the cache; just the callback tied
    // to the destroyed object is skipped. Waiting for the entry ensures that the answer had its
    // chance to be delivered.
    ASSERT_TRUE(waitUntil([&] { return cache.peek(server.url("/red")).has_value(); }, 15000));
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quillarene
