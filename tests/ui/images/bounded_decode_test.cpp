/*
 * Checks that pictures come out scaled within a bound or fail with a message, first through
 * decodeFileWithin on files, then through CoverImage over HTTP and from disk. The Pictures fixture
 * paints its files once, and its tests read them by name. AgentPerf::overrideForTests moves
 * imageBound between 1920 and 1280; the setting outlasts the call, so the tests that turn it on
 * also turn it off. CoverImage loads asynchronously: a test sets a source, then waits for the
 * status to leave Loading before it reads the result.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include "core/runtime/perf_mode.h"
#include "support/fake_cloud.h"
#include "support/process_memory.h"
#include "support/wait.h"
#include "ui/images/bounded_decode.h"
#include "ui/images/cover_image.h"

namespace quillarene {
namespace {

// Pictures made once for the whole suite, in a temporary folder.
class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Has to come before the first save, because path() builds every file name from dir.
        dir = new QTemporaryDir;
        // 8K in colour: a full decode would take 132 MB.
        save("8k.jpg", picture(7680, 4320, QImage::Format_RGB32), "jpeg");
        // One bit per pixel keeps the painted source near 4 MB (7680 / 8 * 4320 bytes), where 32
        // bits would need 132 MB.
        save("8k.png", picture(7680, 4320, QImage::Format_Mono), "png");
        save("tall.jpg", picture(1000, 3000, QImage::Format_RGB32), "jpeg");
        save("small.png", picture(1600, 900, QImage::Format_RGB32), "png");
        // Sits exactly on the full bound, so a comparison that is off by one would show up as a
        // changed size.
        save("exact.jpg", picture(1920, 1920, QImage::Format_RGB32), "jpeg");
        // An 8K PNG cut short inside its data: the size in the header alone must decide.
        QFile full(path("8k.png"));
        ASSERT_TRUE(full.open(QIODevice::ReadOnly));
        QFile head(path("8k-head.png"));
        ASSERT_TRUE(head.open(QIODevice::WriteOnly));
        // A PNG states its width and height in the IHDR chunk, within the first 33 bytes, so this
        // piece still tells its size.
        head.write(full.read(4096));
        QFile html(path("page.jpg"));
        ASSERT_TRUE(html.open(QIODevice::WriteOnly));
        // HTML under a .jpg name: the extension alone must not make it count as a picture.
        html.write("<!doctype html><html><body>not found</body></html>");
    }
    static void TearDownTestSuite() {
        // Destroying a QTemporaryDir removes its folder, and the pictures with it.
        delete dir;
        dir = nullptr;
    }

    static QImage picture(int w, int h, QImage::Format format) {
        QImage image(w, h, format);
        // A new QImage holds uninitialised pixels, so the two quarters not painted below need this
        // fill.
        image.fill(Qt::white);
        QPainter p(&image);
        p.fillRect(0, 0, w / 2, h / 2, Qt::black);
        p.fillRect(w / 2, h / 2, w / 2, h / 2, QColor(200, 40, 90));
        return image;
    }
    static void save(const char* name, const QImage& image, const char* format) {
        QImageWriter writer(path(name), format);
        writer.setQuality(60);
        ASSERT_TRUE(writer.write(image)) << name << ": " << writer.errorString().toStdString();
    }
    static QString path(const char* name) { return dir->filePath(QString::fromLatin1(name)); }

    // Static because SetUpTestSuite runs before any fixture object exists, and each test gets an
    // object of its own.
    static inline QTemporaryDir* dir = nullptr;
};

// One file decoded within one bound. The header size is compared in every row, decoded only on
// success and errorPart only on failure.
struct DecodeCase {
    const char* file;
    int bound;
    bool ok;
    QSize decoded;  // when ok
    QSize header;
    const char* errorPart = "";
};

// The longer side is brought down to the bound and the other follows: 1000x3000 within 1920 gives
// 1000 * 1920 / 3000 = 640 wide. Being a PNG over the bound is not enough to be refused, since
// small.png passes at 1280 while the 8K one fails.
TEST_F(Pictures, DecodesWithinTheBoundOrFailsNeverAtFullSize) {
    const DecodeCase cases[] = {
        {"8k.jpg", kFullImageBound, true, {1920, 1080}, {7680, 4320}},
        {"8k.jpg", kLiteImageBound, true, {1280, 720}, {7680, 4320}},
        {"tall.jpg", kFullImageBound, true, {640, 1920}, {1000, 3000}},
        {"exact.jpg", kFullImageBound, true, {1920, 1920}, {1920, 1920}},
        {"small.png", kFullImageBound, true, {1600, 900}, {1600, 900}},
        {"small.png", kLiteImageBound, true, {1280, 720}, {1600, 900}},
        // Qt's PNG reader can only shrink after a whole decode: refused.
        {"8k.png", kFullImageBound, false, {}, {7680, 4320}, "cannot be decoded at 1920x1080"},
        {"8k-head.png", kFullImageBound, false, {}, {7680, 4320}, "cannot be decoded at"},
        {"page.jpg", kFullImageBound, false, {}, {}},
        {"missing.jpg", kFullImageBound, false, {}, {}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " within " + std::to_string(c.bound));
        const DecodedImage result = decodeFileWithin(path(c.file), c.bound);
        EXPECT_EQ(result.ok(), c.ok) << result.error.toStdString();
        // Holds for failures too: a refused 8K PNG still reports 7680x4320, while a page or a
        // missing file leaves the size invalid.
        EXPECT_EQ(result.sourceSize, c.header);
        if (c.ok) {
            EXPECT_EQ(result.image.size(), c.decoded);
        } else {
            EXPECT_TRUE(result.image.isNull());
            EXPECT_FALSE(result.error.isEmpty());
            EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.errorPart)))
                << result.error.toStdString();
        }
    }
}

// Measures the process itself: the peak of resident memory after the decode, less what was
// resident before it. The whole picture would be 7680 * 4320 * 4 bytes, or 129,600 KiB, against a
// limit of 49,152; the 1920x1080 result needs only 8,100.
TEST_F(Pictures, AnEightKJpegNeverTakesItsFullSizeInMemory) {
    // Painting the 8K pictures has already raised the peak, so without a reset the figure would
    // tell nothing about this decode.
    if (!test::resetPeakMemory()) GTEST_SKIP() << "cannot reset the peak resident size here";
    const qint64 before = test::processMemoryKiB("VmRSS");
    const DecodedImage result = decodeFileWithin(path("8k.jpg"), kFullImageBound);
    ASSERT_TRUE(result.ok());
    const qint64 peakGrowth = test::processMemoryKiB("VmHWM") - before;
    EXPECT_LT(peakGrowth, 48 * 1024)
        << "a full decode takes 132 MB; this one took " << peakGrowth << " KiB";
}

TEST(BoundedSize, KeepsProportionsAndNeverEnlarges) {
    EXPECT_EQ(boundedSize({7680, 4320}, 1920), QSize(1920, 1080));
    EXPECT_EQ(boundedSize({4320, 7680}, 1280), QSize(720, 1280));
    EXPECT_EQ(boundedSize({800, 600}, 1920), QSize(800, 600));
    // A side of zero has no proportions to keep, and the answer is an invalid QSize.
    EXPECT_EQ(boundedSize({0, 600}, 1920), QSize());
    AgentPerf::overrideForTests(true);
    EXPECT_EQ(imageBound(), 1280);
    AgentPerf::overrideForTests(false);
    EXPECT_EQ(imageBound(), 1920);
}

// The first size is the picture, the second the area to cover; the result is in picture pixels.
// For 1000x1000 on 1920x1080 the full width stays, the height becomes 1000 * 1080 / 1920 = 562.5,
// and half of the remaining 437.5 gives the top edge, 218.75.
TEST(CoverImage, CoverRectCropsTheLongerSideAroundTheCentre) {
    EXPECT_EQ(CoverImage::coverRect({1920, 1080}, {1920, 1080}), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(CoverImage::coverRect({1000, 1000}, {1920, 1080}), QRectF(0, 218.75, 1000, 562.5));
    EXPECT_EQ(CoverImage::coverRect({2000, 500}, {1000, 500}), QRectF(500, 0, 1000, 500));
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct FetchCase {
    const char* path;
    test::CloudAnswer answer;
    CoverImage::Status status;
    QSize decoded;
    const char* errorPart;
};

TEST_F(Pictures, FetchesOverHttpWithinTheBoundAndRefusesWhatItMust) {
    test::FakeCloud cloud;
    ASSERT_TRUE(cloud.listen());
    const QByteArray jpeg = fileBytes(path("8k.jpg"));
    // One MiB over the limit that the expected error names.
    test::CloudAnswer big{200, QByteArray(17 * 1024 * 1024, 'x'), QByteArray("image/jpeg")};
    test::CloudAnswer drip{200, {}, QByteArray("image/jpeg")};
    drip.dripMs = 50;
    const FetchCase cases[] = {
        {"/wall.jpg", {200, jpeg, QByteArray("image/jpeg")}, CoverImage::Ready, {1920, 1080}, ""},
        {"/big.jpg", big, CoverImage::Error, {}, "16 MiB"},
        {"/endless.jpg", drip, CoverImage::Error, {}, "16 MiB"},
        {"/gone.jpg", {404, "nope", QByteArray("text/plain")}, CoverImage::Error, {}, ""},
        {"/page.jpg",
         {200, "<html>hello</html>", QByteArray("text/html")},
         CoverImage::Error,
         {},
         "not a picture"},
    };
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(c.path);
        // The answer has to be in place before setSource, which starts the load.
        cloud.answer(QStringLiteral("GET"), QString::fromLatin1(c.path), c.answer);
        // A new object for each row, as a picture kept from the row before would show in
        // decodedSize.
        CoverImage image;
        image.setSource(QUrl(cloud.baseUrl() + QString::fromLatin1(c.path)));
        // Loading must be set by the time setSource returns; otherwise the wait below could end at
        // once on the initial status.
        EXPECT_EQ(image.status(), CoverImage::Loading);
        ASSERT_TRUE(test::waitUntil([&] { return image.status() != CoverImage::Loading; }, 15000));
        EXPECT_EQ(image.status(), c.status) << image.error().toStdString();
        EXPECT_EQ(image.decodedSize(), c.decoded);
        EXPECT_TRUE(image.error().contains(QString::fromLatin1(c.errorPart)))
            << image.error().toStdString();
    }
}

// Takes one CoverImage through a chain of sources, since what it shows during a load depends on
// the load before. Loading keeps the old picture; an error drops it.
TEST_F(Pictures, KeepsThePreviousPictureWhileTheNextLoads) {
    CoverImage image;
    image.setSource(QUrl::fromLocalFile(path("small.png")));
    ASSERT_TRUE(test::waitUntil([&] { return image.status() == CoverImage::Ready; }));
    EXPECT_EQ(image.decodedSize(), QSize(1600, 900));
    image.setSource(QUrl::fromLocalFile(path("tall.jpg")));
    EXPECT_EQ(image.status(), CoverImage::Loading);
    EXPECT_EQ(image.decodedSize(), QSize(1600, 900)) << "gapless: the old picture stays";
    ASSERT_TRUE(test::waitUntil([&] { return image.status() == CoverImage::Ready; }));
    EXPECT_EQ(image.decodedSize(), QSize(640, 1920));

    AgentPerf::overrideForTests(true);
    image.setSource(QUrl::fromLocalFile(path("8k.jpg")));
    // Waits for any end of the load, not just Ready, so that an error shows up below at once and
    // not as a timeout. Lite mode stays on until then, so the whole load runs under it.
    ASSERT_TRUE(test::waitUntil([&] { return image.status() != CoverImage::Loading; }));
    AgentPerf::overrideForTests(false);
    EXPECT_EQ(image.decodedSize(), QSize(1280, 720)) << "lite mode decodes within 1280";

    image.setSource(QUrl::fromLocalFile(path("8k.png")));
    ASSERT_TRUE(test::waitUntil([&] { return image.status() != CoverImage::Loading; }));
    EXPECT_EQ(image.status(), CoverImage::Error);
    EXPECT_EQ(image.decodedSize(), QSize()) << "a failure clears the picture";
}

}  // namespace
}  // namespace quillarene
