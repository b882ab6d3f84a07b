/*
 * Exercises small building blocks of the UI kit: easing curves, one-time-code entry, media URLs,
 * shadow pictures, QR symbols, the build stamp, brand art and text swapping. The tests mostly call
 * free functions with fixed inputs and compare numbers, while the code entry and text swap tests
 * drive an object through a sequence where each step depends on the ones before it. The API base
 * address is static state shared by the whole process, so the test that overrides it also puts the
 * default back. Pixel tests map card coordinates into a rendered image, or compare two renderings
 * of the same shadows.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <cmath>

#include "core/cloud/endpoints.h"
#include "ui/cards/brand.h"
#include "ui/controls/otp_code.h"
#include "ui/controls/qr_view.h"
#include "ui/style/build_info.h"
#include "ui/style/motion.h"
#include "ui/style/shadow.h"
#include "ui/text/text_swap.h"

namespace quillarene {
namespace {

TEST(Motion, ShakeSwingsThreeTimesAndSettles) {
    EXPECT_DOUBLE_EQ(shakeOffset(0), 0);
    EXPECT_NEAR(shakeOffset(1), 0, 1e-9);
    // A twelfth of the way is a quarter of the first of three full swings, where the wave peaks.
    // The swing of 10 has by then shrunk linearly to 10 * 11/12, about 9.17.
    EXPECT_NEAR(shakeOffset(1.0 / 12), 10 * (1 - 1.0 / 12), 1e-9);  // first crest
    int signChanges = 0;
    // Starts at 1 because the offset at 0 is exactly 0, which counts as "not positive" and would
    // add a false sign change. Three full swings cross zero at 1/6, 2/6, 3/6, 4/6 and 5/6, hence
    // five.
    for (int i = 1; i < 1000; ++i)
        if ((shakeOffset(i / 1000.0) > 0) != (shakeOffset((i + 1) / 1000.0) > 0)) ++signChanges;
    EXPECT_EQ(signChanges, 5);  // three swings: out, back, out, back, out, back
}

TEST(Motion, DotsRiseInTurnAndTrailByASixthOfACycle) {
    EXPECT_DOUBLE_EQ(dotLift(0, 0), 0);
    EXPECT_NEAR(dotLift(0.5, 0), 1, 1e-6);   // top of the first dot's hop
    EXPECT_NEAR(dotLift(0.66, 1), 1, 1e-6);  // the second one 0.16 later
    EXPECT_NEAR(dotLift(0.82, 2), 1, 1e-6);
    // Dot 2 lags by 2 * 0.16 = 0.32, so at 0.1 its phase is -0.22, which wraps to 0.78.
    EXPECT_NEAR(dotLift(0.1, 2), dotLift(0.78, 0), 1e-9);  // a negative phase wraps round
    for (double v : {0.0, 0.13, 0.5, 0.77, 0.99})
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(dotLift(v, i), 0);
            EXPECT_LE(dotLift(v, i), 1 + 1e-9);
        }
}

TEST(Motion, ToastEntersFromBelowSmallAndOvershoots) {
    const ToastPose start = toastPose(0);
    EXPECT_DOUBLE_EQ(start.opacity, 0);
    EXPECT_NEAR(start.dy, 30, 1e-9);
    EXPECT_NEAR(start.scale, 0.92, 1e-9);
    const ToastPose end = toastPose(1);
    EXPECT_NEAR(end.dy, 0, 1e-9);
    EXPECT_NEAR(end.scale, 1, 1e-9);
    double peak = 0;
    // Samples the whole run, since the end pose is exactly 1 and the overshoot shows only on the
    // way there.
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, toastPose(i / 100.0).scale);
    EXPECT_GT(peak, 1.0);  // ease-out back overshoots
}

TEST(Motion, CurvesMatchTheirControlPoints) {
    EXPECT_NEAR(ease(Curve::easeInOut, 0.5), 0.5, 1e-6);
    EXPECT_LT(ease(Curve::easeIn, 0.3), 0.3);
    EXPECT_GT(ease(Curve::easeOut, 0.3), 0.3);
    // QML wants the end point (1, 1) after the two control points, so the list has six numbers.
    // The 1.275 lies above 1 and is what makes the curve overshoot.
    EXPECT_EQ(qmlBezier(Curve::easeOutBack), (QVariantList{0.175, 0.885, 0.32, 1.275, 1.0, 1.0}));
}

TEST(OtpFilter, KeepsDigitsOfAnyScriptUpToTheLimit) {
    struct Row {
        const char* edit;
        const char* code;
    };
    // The limit counts digits kept, not characters read: in the first row the hyphen is dropped
    // and two more digits still fit after it, giving 12345.
    const Row rows[] = {{"۱۲۳-۴۵۶", "12345"}, {"12a", "12"},         {"٠٩x", "09"}, {"", ""},
                        {"abc", ""},          {"123456789", "12345"}};
    for (const Row& row : rows)
        EXPECT_EQ(filterCodeDigits(QString::fromUtf8(row.edit), 5), QString::fromUtf8(row.code))
            << row.edit;
}

TEST(OtpCode, ReportsEveryChangeAndCompletionOnlyWhenAnEditFillsIt) {
    OtpCode otp;
    QSignalSpy edited(&otp, &OtpCode::edited);
    QSignalSpy completed(&otp, &OtpCode::completed);
    // Persian digits go in, text() holds them as Latin ones and faText() gives them back in
    // Persian.
    otp.edit(QStringLiteral("۱۲۳"));
    EXPECT_EQ(otp.text(), "123");
    EXPECT_EQ(otp.faText(), "۱۲۳");
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(completed.count(), 0);

    otp.edit(QStringLiteral("12345"));
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0).at(0).toString(), "12345");
    // The same code again (a caret move, a sixth digit, a letter) reports nothing.
    for (const char* again : {"12345", "123456", "12345x"}) otp.edit(QString::fromLatin1(again));
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(edited.count(), 2);
    // Taking one away and typing it again completes again.
    otp.edit(QStringLiteral("1234"));
    otp.edit(QStringLiteral("12349"));
    EXPECT_EQ(completed.count(), 2);
    EXPECT_EQ(completed.at(1).at(0).toString(), "12349");
}

TEST(OtpCode, TheActiveCellFollowsTheCodeOnlyWithFocus) {
    OtpCode otp;
    EXPECT_EQ(otp.activeIndex(), -1);
    otp.setFocused(true);
    EXPECT_EQ(otp.activeIndex(), 0);
    // With three digits in, the active cell is the next empty one, index 3. A full code would
    // point to index 5, past the end, so it stays on the last cell.
    otp.edit(QStringLiteral("123"));
    EXPECT_EQ(otp.activeIndex(), 3);
    otp.edit(QStringLiteral("12345"));
    EXPECT_EQ(otp.activeIndex(), 4);  // the last cell: filled and active
    otp.setFocused(false);
    EXPECT_EQ(otp.activeIndex(), -1);
    // The spy is made after the code is full, so it counts only the rejected edit. The signal has
    // to fire although the stored text stays the same, otherwise the input field would keep
    // showing the extra letter.
    QSignalSpy text(&otp, &OtpCode::textChanged);
    otp.edit(QStringLiteral("12345a"));  // rejected: the input is told to drop the letter
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(otp.text(), "12345");
}

TEST(MediaUrl, JoinsServerPathsToTheApiOrigin) {
    EXPECT_EQ(mediaUrl(std::nullopt), std::nullopt);
    EXPECT_EQ(mediaUrl(QString()), std::nullopt);
    EXPECT_EQ(mediaUrl(QStringLiteral("/media/a.jpg")), Endpoints::apiBase() + "/media/a.jpg");
    EXPECT_EQ(mediaUrl(QStringLiteral("https://cdn.example/x.png")), "https://cdn.example/x.png");
    EXPECT_EQ(mediaUrl(QStringLiteral("http://lan/x.png")), "http://lan/x.png");
    EXPECT_EQ(mediaUrl(QStringLiteral("media/a.jpg")), Endpoints::apiBase() + "media/a.jpg");
    EXPECT_EQ(mediaUrl(QStringLiteral("HTTP://x")), Endpoints::apiBase() + "HTTP://x");

    // The trailing slash of the base is dropped, so joining it with "/a" does not give a double
    // slash.
    Endpoints::setApiBase(QStringLiteral("https://api.test.example/"));
    EXPECT_EQ(mediaUrl(QStringLiteral("/a")), "https://api.test.example/a");
    // An empty base restores the default, which also keeps the override from leaking into tests
    // that run later in the same process.
    Endpoints::setApiBase(QString());
    EXPECT_EQ(Endpoints::apiBase(), QString::fromLatin1(Endpoints::kDefaultApiBase));
    EXPECT_TRUE(Endpoints::apiBase().startsWith("https://"));
}

TEST(GlassShadows, ADropShadowAndAGlowOnlyWhenAsked) {
    const QList<BoxShadow> dark = glassShadows(true, Qt::white, std::nullopt);
    ASSERT_EQ(dark.size(), 1);
    EXPECT_EQ(dark[0].color.rgb(), QColor(Qt::black).rgb());
    // The tolerance of 0.003 is a little more than half a step of 8-bit alpha (about 0.002), so
    // rounding to a byte passes.
    EXPECT_NEAR(dark[0].color.alphaF(), 0.45, 0.003);
    EXPECT_EQ(dark[0].offset, QPointF(0, 24));
    EXPECT_EQ(dark[0].blurRadius, 50);
    const QColor text(0x1B, 0x10, 0x30);
    const QList<BoxShadow> light = glassShadows(false, text, QColor(0xC4, 0xA5, 0xFF));
    ASSERT_EQ(light.size(), 2);
    // The light theme tints the drop shadow with the text colour, whereas the dark one stays black
    // although white was passed in.
    EXPECT_EQ(light[0].color.rgb(), text.rgb());
    EXPECT_NEAR(light[0].color.alphaF(), 0.12, 0.003);
    EXPECT_NEAR(light[1].color.alphaF(), 0.22, 0.003);
    EXPECT_EQ(light[1].spread, -4);
    EXPECT_EQ(light[1].blurRadius, 40);
    // 29.37 fits 50 * 0.57735 + 0.5. A radius of 0 gives 0 rather than the leftover 0.5, so a hard
    // shadow stays hard.
    EXPECT_NEAR(BoxShadow::sigmaFor(50), 29.37, 0.01);
    EXPECT_EQ(BoxShadow::sigmaFor(0), 0);
}

TEST(ShadowPicture, StaysOutsideTheCardAndWithinTheMargin) {
    const QSizeF card(200, 100);
    const QList<BoxShadow> drop{{QColor(0, 0, 0, 200), QPointF(0, 24), 50, 0}};
    const ShadowImage outside = renderShadows(card, 20, drop, true);
    const ShadowImage full = renderShadows(card, 20, drop, false);
    // Takes a point in card coordinates, with the card's top left at (0, 0), and shifts it by the
    // image's origin. It does not scale by pixel ratio, and the point must fall inside the image.
    auto alphaAt = [](const ShadowImage& s, QPointF p) {
        const QPoint px = (p - s.origin).toPoint();
        return qAlpha(s.image.pixel(px));
    };
    // The shadow covers y 24 to 124 before blurring. So y 90 lies under both card and shadow, y
    // 110 is below the card but still in the shadow, and y 230 is over three sigmas past its edge.
    EXPECT_EQ(alphaAt(outside, QPointF(100, 90)), 0);    // inside the card: nothing
    EXPECT_GT(alphaAt(full, QPointF(100, 90)), 100);     // without the cut it would be dark
    EXPECT_GT(alphaAt(outside, QPointF(100, 110)), 60);  // just below the card: shadow
    EXPECT_LT(alphaAt(outside, QPointF(100, 230)), 5);   // faded out far below

    // A shadow pushed far away is cut at 400 units from the card.
    const QList<BoxShadow> far{{QColor(0, 0, 0, 255), QPointF(0, 600), 0, 0}};
    // Unclipped, this shadow would sit at y 600 to 700, wholly past the limit of 100 + 400. The
    // extra 1 allows for rounding out to a whole pixel.
    const ShadowImage cut = renderShadows(card, 0, far, true);
    EXPECT_LE(cut.origin.y() + cut.image.height(), 100 + 400 + 1);
}

TEST(ShadowPicture, LargeCardsComeOutAsIfEveryPixelWereBlurred) {
    struct Case {
        const char* what;
        QSizeF size;
        double radius;
        QList<BoxShadow> shadows;
        bool outsideOnly;
        double dpr;
    };
    const QColor black(0, 0, 0, 115);
    const QColor glow(196, 165, 255, 66);
    const Case cases[] = {
        {"banner", {1840, 292}, 28, {{black, QPointF(0, 12), 30, 0}}, true, 1},
        {"banner, whole", {1840, 292}, 28, {{black, QPointF(0, 12), 30, 0}}, false, 1},
        {"banner at 1.25", {1840, 292}, 28, {{black, QPointF(0, 12), 30, 0}}, true, 1.25},
        {"wide pill, two shadows",
         {620.5, 60},
         22,
         {{black, QPointF(0, 24), 50, 0}, {glow, QPointF(0, 0), 40, -4}},
         true,
         2},
        {"tall panel", {300, 900}, 20, {{black, QPointF(6, 24), 16, 3}}, true, 1},
        {"pushed past the margin", {800, 200}, 10, {{black, QPointF(450, 0), 20, 0}}, true, 1},
        {"hard edge", {900, 300}, 0, {{black, QPointF(0, 8), 0, 0}}, false, 1},
        {"small card", {184, 270}, 24, {{black, QPointF(0, 8), 16, 0}}, true, 1},
    };
    for (const Case& c : cases) {
        const ShadowImage fast = renderShadows(c.size, c.radius, c.shadows, c.outsideOnly, c.dpr);
        const ShadowImage whole =
            renderShadowsWhole(c.size, c.radius, c.shadows, c.outsideOnly, c.dpr);
        // Two null images would have equal sizes and leave the pixel loop with nothing to compare,
        // so the reference must exist first.
        ASSERT_FALSE(whole.image.isNull()) << c.what;
        // Equal sizes are required before the loop, which reads both images at the same
        // coordinates.
        ASSERT_EQ(fast.image.size(), whole.image.size()) << c.what;
        EXPECT_EQ(fast.origin, whole.origin) << c.what;
        EXPECT_EQ(fast.image.devicePixelRatio(), c.dpr) << c.what;
        int worst = 0;
        for (int y = 0; y < whole.image.height(); ++y)
            for (int x = 0; x < whole.image.width(); ++x) {
                const QRgb a = fast.image.pixel(x, y), b = whole.image.pixel(x, y);
                worst =
                    std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                              std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        // One level out of 255 per channel is allowed for rounding. The worst pixel is checked
        // once per case instead of reporting each pixel.
        EXPECT_LE(worst, 1) << c.what;
    }
}

TEST(GaussianBlur, KeepsTheSumAndSpreadsLikeSigma) {
    const int w = 201;
    std::vector<float> img(std::size_t(w * w), 0.0f);
    // A single lit pixel in the middle turns into the blur kernel itself. It has 100 pixels on
    // each side, ten sigmas, so practically nothing is lost at the borders and the sum should stay
    // 1.
    img[std::size_t(100 * w + 100)] = 1.0f;
    gaussianBlur(img, w, w, 10);
    double sum = 0, var = 0;
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = img[std::size_t(y * w + x)];
            sum += v;
            // Variance along x only, around the known centre 100. Its root is the spread actually
            // achieved, and 0.6 leaves room for an approximated Gaussian.
            var += v * (x - 100) * (x - 100);
        }
    EXPECT_NEAR(sum, 1.0, 1e-3);
    EXPECT_NEAR(std::sqrt(var / sum), 10, 0.6);
}

TEST(Qr, PicksTheSmallestSymbolAtLevelM) {
    const auto digits = encodeQr(QStringLiteral("12345"));
    ASSERT_TRUE(digits);
    // A symbol of version v is 17 + 4v modules wide: 21 for version 1, 25 for version 2, 33 for
    // version 4.
    EXPECT_EQ(digits->size, 21);  // version 1
    const auto link = encodeQr(QStringLiteral("https://quillarene.ir/pc-login?code=AB12CD34"));
    ASSERT_TRUE(link);
    // Version 3 holds 42 bytes at level M, two too few for this link.
    EXPECT_EQ(link->size, 33);  // 44 bytes at level M need version 4
    const auto persian = encodeQr(QStringLiteral("پرداخت ۱۲۳"));
    ASSERT_TRUE(persian);
    // In UTF-8 this text takes 19 bytes, more than the 14 that version 1 holds at level M.
    EXPECT_GE(persian->size, 25);
    // Lowercase letters need byte mode, where the largest symbol holds 2331 bytes at level M, so
    // 3000 cannot be encoded and the result is empty.
    EXPECT_FALSE(encodeQr(QString(3000, QLatin1Char('x'))));
}

TEST(BuildStamp, ReadsMakerVersionBuildAndRelease) {
    // Without arguments the stamp uses the built-in version, build and release date, so this text
    // has to change along with them.
    EXPECT_EQ(
        buildStampText(),
        QStringLiteral("© ۱۴۰۵ کوییلارین  ·  نسخه ۱٫۱۸٫۲  ·  بیلد ۲۶  ·  انتشار ۲۷ آبان ۱۴۰۵"));
    // A release date that cannot be read drops both the year after the © and the release part. The
    // rest is still written, with Persian digits and decimal signs.
    EXPECT_EQ(buildStampText(QStringLiteral("2.0"), 3, QStringLiteral("not a date")),
              QStringLiteral("© کوییلارین  ·  نسخه ۲٫۰  ·  بیلد ۳"));
}

TEST(Brand, InitialsAndIcons) {
    EXPECT_EQ(initialOf(QStringLiteral("  گیم‌نت آرش")), "گ");
    EXPECT_EQ(initialOf(QStringLiteral("   ")), "G");
    EXPECT_EQ(initialOf(QString()), "G");
    // This emoji is two UTF-16 units, so the initial must be a whole code point; taking one QChar
    // would cut it in half.
    EXPECT_EQ(initialOf(QStringLiteral("\U0001F3AE Arena")), QStringLiteral("\U0001F3AE"));
    for (const char* name : {"agent-icon-512.png", "hub-icon-512.png"}) {
        const QImage icon = brandImage(QString::fromLatin1(name));
        // Stops here on a wrong size, since the corner reads below need a 512 x 512 image.
        ASSERT_EQ(icon.size(), QSize(512, 512)) << name;
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 255) << name;  // square, edge to edge
        EXPECT_EQ(qAlpha(icon.pixel(511, 511)), 255) << name;
    }
    EXPECT_TRUE(brandImage(QStringLiteral("other.png")).isNull());
}

TEST(TextSwap, TheNewTextGoesToTheHiddenSlot) {
    TextSwap swap;
    swap.setText(QStringLiteral("a"));
    EXPECT_FALSE(swap.firstShown());
    EXPECT_EQ(swap.second(), "a");
    // Setting the same text again must not flip the slots, or an unchanged label would fade for
    // nothing.
    swap.setText(QStringLiteral("a"));
    EXPECT_FALSE(swap.firstShown());
    // The second slot is showing "a", so "b" goes into the first and only then does the shown slot
    // flip.
    swap.setText(QStringLiteral("b"));
    EXPECT_TRUE(swap.firstShown());
    EXPECT_EQ(swap.first(), "b");
    EXPECT_EQ(swap.second(), "a");  // still fading out
    EXPECT_EQ(swap.text(), "b");
}

}  // namespace
}  // namespace quillarene
