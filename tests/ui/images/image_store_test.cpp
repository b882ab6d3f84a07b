// The agent's image provider and its store against pictures served on loopback: decoding at
// the use's width, the bounded list, the failure memo, a broken cached copy fetched again from
// the network, and an Image of QML reading through the provider.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "core/runtime/perf_mode.h"
#include "support/fake_cloud.h"
#include "support/wait.h"
#include "ui/images/agent_images.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

using test::CloudAnswer;

// Gives the encoded bytes of a plain one-colour picture without touching the disk; the buffer
// writes straight into the array that is returned.
QByteArray encoded(QSize size, const char* format, QColor colour = Qt::darkCyan) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Each test gets its own cloud, so request counts start from zero and answers from one test don't
// reach another.
class ImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cloud.listen()); }

    // Registers a picture and returns its full address. The content type stays image/jpeg even for
    // a PNG, so a test that serves one also shows that the declared type doesn't decide the
    // decoding.
    QString serve(const QString& path, QSize size, const char* format = "JPEG") {
        cloud.answer("GET", path,
                     CloudAnswer{200, encoded(size, format), QByteArray("image/jpeg")});
        return cloud.baseUrl() + path;
    }
    // Turns the store's callback into a plain return value by waiting until the callback has
    // filled the optional. After 10 seconds without an answer the test fails and an empty
    // DecodedImage comes back, so callers can still read it.
    DecodedImage get(ImageStore& store, const QString& address, int width,
                     const QString& file = {}) {
        std::optional<DecodedImage> result;
        store.request({address, file, width}, [&](const DecodedImage& r) { result = r; });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 10000))
            << address.toStdString();
        return result.value_or(DecodedImage{});
    }

    test::FakeCloud cloud;
    QTemporaryDir dir;
};

// Width is part of what identifies a kept picture. A 1000x500 source asked for at 380 gives 380 *
// 500 / 1000 = 190 in height.
TEST_F(ImageStoreTest, PicturesAreDecodedAtTheUsesWidthAndKeptPerWidth) {
    ImageStore store;
    const QString wide = serve("/wide.jpg", {1000, 500});
    const QString png = serve("/wide.png", {1000, 500}, "PNG");
    struct Case {
        QString address;
        int width;
        QSize decoded;
    };
    const Case cases[] = {
        {wide, 380, {380, 190}},
        {wide, 1400, {1000, 500}},  // never wider than the source
        {png, 240, {240, 120}},
    };
    for (const Case& c : cases) {
        const DecodedImage r = get(store, c.address, c.width);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.image.size(), c.decoded) << c.width;
        EXPECT_EQ(r.sourceSize, QSize(1000, 500));
    }
    // The 380 px decode can't stand in for the 1400 px one, so the second width costs a second
    // request.
    EXPECT_EQ(cloud.count("GET", "/wide.jpg"), 2);
    // The same address at the same width comes from memory.
    EXPECT_TRUE(get(store, wide, 380).ok());
    EXPECT_EQ(cloud.count("GET", "/wide.jpg"), 2);
    // Two widths of the JPEG and one of the PNG; the repeated request added nothing.
    EXPECT_EQ(store.cachedImages(), 3);
}

TEST_F(ImageStoreTest, TheListIsBoundedByCountAndBytesAndDropsTheLeastRecent) {
    struct Case {
        int images;
        qint64 bytes;
        int kept;
    };
    const qint64 one = 100 * 50 * 4;  // a 100 px wide decode of a 2:1 picture, 32 bits
    // In the first row the count binds, and in the second the bytes do: 40,000 hold two decodes of
    // 20,000 each. In the third neither does, so all five stay.
    const Case cases[] = {{3, 1 << 30, 3}, {100, 2 * one, 2}, {100, 1 << 30, 5}};
    QStringList addresses;
    for (int i = 0; i < 5; ++i) addresses << serve(QStringLiteral("/p%1.jpg").arg(i), {200, 100});
    for (const Case& c : cases) {
        // The limits are given as functions, here reading the current row, which outlives the
        // store built in the same pass.
        ImageStore store(nullptr, {[&] { return c.images; }, [&] { return c.bytes; }});
        for (const QString& a : addresses) ASSERT_TRUE(get(store, a, 100).ok());
        EXPECT_EQ(store.cachedImages(), c.kept) << c.images << " " << c.bytes;
        EXPECT_LE(store.cachedBytes(), c.bytes);
        EXPECT_LE(store.cachedImages(), c.images);
    }
    // The most recent stay: p0 was the first in and is gone when only 3 are kept.
    ImageStore store(nullptr, {[] { return 3; }, [] { return qint64(1) << 30; }});
    for (const QString& a : addresses) get(store, a, 100);
    // Taken after all five loads, when p2, p3 and p4 are left. The checks compare against this
    // figure, so only the two requests that follow count: p4 from memory, p0 fetched again.
    const int before = store.fetches();
    get(store, addresses[4], 100);
    EXPECT_EQ(store.fetches(), before);
    get(store, addresses[0], 100);
    EXPECT_EQ(store.fetches(), before + 1);
}

// The store is built before the limits are applied and must still report them, so its defaults
// can't be values frozen at construction that differ from the mode's.
TEST_F(ImageStoreTest, TheLimitsFollowLiteMode) {
    ImageStore store;
    AgentPerf::applyImageCacheLimits();
    EXPECT_EQ(store.maxImages(), AgentPerf::lite() ? 40 : 100);
    EXPECT_EQ(store.maxBytes(), AgentPerf::lite() ? 24 * 1024 * 1024 : 56 * 1024 * 1024);
}

// The memo of failures goes by address alone, unlike the kept pictures: a failure at 380 also
// answers the request at 240, with no second GET.
TEST_F(ImageStoreTest, AFailedAddressIsNotAskedAgain) {
    ImageStore store;
    const QString missing = cloud.baseUrl() + "/missing.jpg";
    EXPECT_FALSE(get(store, missing, 380).ok());
    EXPECT_FALSE(get(store, missing, 240).ok());
    EXPECT_FALSE(get(store, missing, 380).ok());
    EXPECT_EQ(cloud.count("GET", "/missing.jpg"), 1);
    EXPECT_TRUE(store.failed(missing));
    // A body that is no picture fails the same way.
    cloud.answer("GET", "/text.jpg", CloudAnswer{200, "not a picture", QByteArray("image/jpeg")});
    // Here the server answers 200 and names a picture type, so it is the decoding that fails, and
    // that must be remembered as well.
    EXPECT_FALSE(get(store, cloud.baseUrl() + "/text.jpg", 380).ok());
    EXPECT_FALSE(get(store, cloud.baseUrl() + "/text.jpg", 380).ok());
    EXPECT_EQ(cloud.count("GET", "/text.jpg"), 1);
}

// Follows the order of sources: the local file first, the network only when the file can't be
// decoded, and the failure memo only when both have failed.
TEST_F(ImageStoreTest, ABrokenCachedCopyIsFetchedOnceMoreFromTheNetwork) {
    ImageStore store;
    const QString broken = dir.filePath("broken.jpg");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4000, 'x'));  // large enough to count as cached, no picture
    }
    const QString good = dir.filePath("good.jpg");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encoded({600, 300}, "JPEG"));
    }
    // One address with its cached file. When served is false no answer is registered for the path,
    // and requests is the number of GETs the cloud should have seen.
    struct Case {
        const char* path;
        QString file;
        bool served;
        bool ok;
        int requests;
    };
    const Case cases[] = {
        {"/a.jpg", good, true, true, 0},      // the cached copy is enough
        {"/b.jpg", broken, true, true, 1},    // broken: the network has it
        {"/c.jpg", broken, false, false, 1},  // broken and gone: one try, then failed
    };
    for (const Case& c : cases) {
        const QString address = cloud.baseUrl() + c.path;
        if (c.served) serve(c.path, {600, 300});
        const DecodedImage r = get(store, address, 380, c.file);
        EXPECT_EQ(r.ok(), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(r.image.width(), 380);
        }
        EXPECT_EQ(cloud.count("GET", c.path), c.requests) << c.path;
        // A broken file alone must not mark the address: /b.jpg recovers through the network and
        // stays usable.
        EXPECT_EQ(store.failed(address), !c.ok);
    }
    // The failed address stays failed, from its file as from the network.
    EXPECT_FALSE(get(store, cloud.baseUrl() + "/c.jpg", 380, broken).ok());
    // Still the one request from the loop, although the file was offered again.
    EXPECT_EQ(cloud.count("GET", "/c.jpg"), 1);
}

// sourceFor and parseId have to undo each other exactly. The address holds a space, a non-ASCII
// letter, slashes, a query and a fragment, which would upset the URL or the split at slashes if
// they were written as they are.
TEST_F(ImageStoreTest, SourcesCarryAnyAddressAndOddIdsAreRefused) {
    const QString address = QStringLiteral("https://cdn.example/a b/ü.jpg?x=1&y=/2#f");
    const QString file = QStringLiteral("/tmp/art/é f.jpg");
    const QString source = ImageStore::sourceFor(address, file, 380);
    ASSERT_TRUE(source.startsWith("image://agent/380/"));
    ImageStore::Key key;
    // Qt hands an image provider the id without the scheme and provider name, so the same prefix
    // is cut off here.
    ASSERT_TRUE(ImageStore::parseId(source.mid(QStringLiteral("image://agent/").size()), &key));
    EXPECT_EQ(key.address, address);
    EXPECT_EQ(key.file, file);
    EXPECT_EQ(key.width, 380);
    // Each id breaks one rule: nothing at all, a width with no address, a width that is no number,
    // negative or too large, an address part that can't be decoded, and one part more than width,
    // address and file.
    for (const char* bad : {"", "380", "x/YQ", "-1/YQ", "99999/YQ", "380/!!", "380/YQ/YQ/YQ"})
        EXPECT_FALSE(ImageStore::parseId(QString::fromLatin1(bad), &key)) << bad;
}

TEST_F(ImageStoreTest, AnImageInQmlReadsThroughTheProvider) {
    const QString address = serve("/card.jpg", {920, 430});
    // The text is cut in two so that the source can be put between the quotes. With cache off,
    // Qt's own pixmap cache doesn't keep the picture, and the store is what holds it.
    const QByteArray qml = R"(
import QtQuick
import QtQuick.Window
Window {
    width: 400
    height: 300
    property alias status: picture.status
    property alias picture: picture
    Image {
        id: picture
        objectName: "picture"
        asynchronous: true
        cache: false
        source: ")" + ImageStore::sourceFor(address, {}, 380).toUtf8() +
                           R"("
    }
}
)";
    test::Scene scene(qml, 0);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* picture = scene.find("picture");
    ASSERT_TRUE(picture);
    // Status 1 is Image.Ready.
    ASSERT_TRUE(test::waitUntil([&] { return picture->property("status").toInt() == 1; }, 10000));
    // The Image sets no size of its own, so its implicit size is that of the decoded picture: 380
    // wide and 430 * 380 / 920 = 177.6, rounded to 178, high.
    EXPECT_EQ(picture->implicitWidth(), 380);
    EXPECT_EQ(picture->implicitHeight(), 178);
    EXPECT_EQ(cloud.count("GET", "/card.jpg"), 1);
}

}  // namespace
}  // namespace quillarene
