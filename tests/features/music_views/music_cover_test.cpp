/*
 * Runs the cover loader against a local TLS server whose answer depends on the path: /slow drips,
 * /broken is a 404, /blue gives a blue picture and other paths a red one. Loaders in one test
 * share the fixture's cache, so a finished download serves a later loader of the same address.
 * Answers arrive through the event loop, so the tests wait on the loader's ready() or the cache's
 * loading(). The picture item is tested alone, with bytes made in memory.
 */
#include "features/music_views/music_cover.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include "support/fake_clock.h"
#include "support/throwaway_tls.h"
#include "support/tls_http_server.h"
#include "support/wait.h"

namespace quillarene {
namespace {

// The same arguments give the same bytes, so a test can compare a download with a fresh call.
QByteArray png(QColor c, int w = 200, int h = 100) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class MusicCoverTest : public ::testing::Test {
protected:
    test::TlsHttpServer server{[](const QByteArray& path) {
        test::TlsHttpServer::Answer a;
        if (path == "/slow") a.dripMs = 5;
        if (path == "/broken") a.status = 404;
        a.body = png(path == "/blue" ? QColor(0, 0, 255) : QColor(255, 0, 0));
        return a;
    }};
    test::FakeClock clock;
    // Declared after the clock it is given, so it is built later and destroyed earlier.
    CoverCache cache{clock, nullptr, test::ThrowawayTls::instance().clientConfiguration()};
};

TEST_F(MusicCoverTest, TheLoaderShowsWhatTheCacheAnswers) {
    MusicCoverLoader loader;
    loader.setCache(&cache);
    loader.setUrl(server.url("/red"));
    EXPECT_FALSE(loader.ready());
    ASSERT_TRUE(test::waitUntil([&] { return loader.ready(); }, 15000));
    EXPECT_EQ(loader.bytes(), png(QColor(255, 0, 0)));
    // The accent is not the raw fill: a pure 255 red comes out near 249.
    EXPECT_NEAR(loader.accent().red(), 249, 1);
    // A second loader of the same address is ready at once, from memory.
    MusicCoverLoader again;
    again.setCache(&cache);
    again.setUrl(server.url("/red"));
    EXPECT_TRUE(again.ready());
    EXPECT_EQ(server.requests("/red"), 1);
}

TEST_F(MusicCoverTest, ALateAnswerForAnOldAddressIsDropped) {
    MusicCoverLoader loader;
    loader.setCache(&cache);
    loader.setUrl(server.url("/slow"));
    loader.setUrl(server.url("/blue"));
    ASSERT_TRUE(test::waitUntil([&] { return loader.ready(); }, 15000));
    EXPECT_NEAR(loader.accent().blue(), 249, 1);
    // The slow one ends later and changes nothing.
    ASSERT_TRUE(test::waitUntil([&] { return !cache.loading(server.url("/slow")); }, 30000));
    EXPECT_NEAR(loader.accent().blue(), 249, 1);
    // No address: nothing shown at once.
    loader.setUrl(QString());
    EXPECT_FALSE(loader.ready());
}

TEST_F(MusicCoverTest, AFailedCoverStaysAbsent) {
    MusicCoverLoader loader;
    loader.setCache(&cache);
    QSignalSpy changes(&loader, &MusicCoverLoader::infoChanged);
    loader.setUrl(server.url("/broken"));
    // Waits on the cache, because a failed cover never makes the loader ready.
    ASSERT_TRUE(test::waitUntil([&] { return !cache.loading(server.url("/broken")); }, 15000));
    EXPECT_FALSE(loader.ready());
    // A failure is silent: nothing was shown before and nothing is shown after, so no change is
    // signalled.
    EXPECT_EQ(changes.count(), 0);
}

TEST(MusicCoverPicture, DecodesAtTwiceItsWidthAndFailsOnBadBytes) {
    MusicCoverPicture picture;
    picture.setSize(QSizeF(46, 46));
    picture.setBytes(png(QColor(0, 128, 0), 400, 200));
    EXPECT_FALSE(picture.failed());
    // The width of 46 doubles to 92, and the height follows the picture's shape: 400 by 200 at 92
    // wide is 46 high.
    EXPECT_EQ(picture.decodedSize(), QSize(92, 46));
    picture.setBytes("not a picture");
    EXPECT_TRUE(picture.failed());
    picture.setBytes(png(QColor(0, 128, 0), 400, 400));
    EXPECT_FALSE(picture.failed());
    EXPECT_EQ(picture.decodedSize(), QSize(92, 92));
}

}  // namespace
}  // namespace quillarene
