/*
 * Loads QML windows from strings and drives their buttons and text fields with simulated mouse and
 * key events, then reads the outcome back from C++. Signal handlers in the QML write to counters
 * or lists on the root window, so a test learns that a control acted by reading a property of
 * scene.root. Items are looked up by objectName, which ties the strings and the tests together.
 * Each test builds its own Scene, but inside a test the steps build on one another: focus, pointer
 * position and counts carry over. Animated values are checked after a wait or a settle, and
 * pictures are saved in both themes.
 */
#include <QSignalSpy>

#include "ui/scene.h"

namespace quillarene {
namespace {

using test::Scene;

// The disabled and loading buttons carry the same onPressed handler as the working one, so a click
// that wrongly got through would show up in pressedCount. The ghost buttons share tapCount in the
// same way. The long label is squeezed into a fixed width of 190 to force it to be cut off, and
// the whole column is mirrored for right to left.
const QByteArray kButtons = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 900
    height: 420
    color: Theme.background
    property int pressedCount: 0
    property int tapCount: 0
    Column {
        anchors.fill: parent
        anchors.margins: 40
        spacing: 26
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Row {
            spacing: 24
            PrimaryButton { objectName: "primary"; label: "ورود"; onPressed: pressedCount++ }
            PrimaryButton { objectName: "primaryIcon"; label: "ارسال کد"; icon: "sms" }
            PrimaryButton { objectName: "disabled"; label: "پرداخت"; hasAction: false; onPressed: pressedCount++ }
            PrimaryButton { objectName: "loading"; label: "تأیید"; loading: true; width: 160; onPressed: pressedCount++ }
        }
        Row {
            spacing: 24
            PrimaryButton { objectName: "long"; width: 190; height: 42; icon: "lock"; label: "یک برچسب بسیار بلند که در دکمه جا نمی‌شود" }
            PrimaryButton { objectName: "hovered"; label: "نگه‌داشتن اشاره‌گر"; height: 38 }
        }
        Row {
            spacing: 24
            GhostButton { objectName: "ghost"; label: "انصراف"; onTap: tapCount++ }
            GhostButton { objectName: "ghostIcon"; label: "بازگشت"; icon: "close"; height: 50 }
            GhostButton { objectName: "ghostHovered"; label: "بی‌کار"; hasAction: false; onTap: tapCount++ }
        }
    }
}
)";

TEST(GalleryControls, ButtonsInEveryState) {
    Scene scene(kButtons);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* primary = scene.find("primary");
    QQuickItem* disabled = scene.find("disabled");
    QQuickItem* loading = scene.find("loading");
    QQuickItem* longOne = scene.find("long");
    ASSERT_TRUE(primary && disabled && loading && longOne);

    // Having no action dims the button to half. Loading keeps full opacity and swaps the label for
    // the dots instead, so the two states stay distinguishable.
    EXPECT_DOUBLE_EQ(disabled->opacity(), 0.5);
    EXPECT_DOUBLE_EQ(loading->opacity(), 1.0);
    EXPECT_FALSE(loading->findChild<QQuickItem*>("buttonLabel")->isVisible());
    EXPECT_TRUE(loading->findChild<QQuickItem*>("buttonDots")->isVisible());
    EXPECT_FALSE(primary->findChild<QQuickItem*>("buttonDots")->isVisible());
    EXPECT_EQ(primary->height(), 54);
    EXPECT_GE(primary->width(), 48);

    // The long label stays on one line, ends in an ellipsis, and the icon keeps its size.
    auto* caption = longOne->findChild<QQuickItem*>("buttonLabel")->childItems().at(1);
    EXPECT_TRUE(caption->property("truncated").toBool());
    EXPECT_EQ(caption->property("lineCount").toInt(), 1);
    // The label item's children are taken by position: the icon is child 0 and the caption child
    // 1. Reordering them in the QML breaks these checks even if the button looks the same.
    EXPECT_EQ(longOne->findChild<QQuickItem*>("buttonLabel")->childItems().at(0)->width(), 20);

    // Clicks: only the enabled one acts.
    for (QQuickItem* b : {disabled, loading, primary})
        QTest::mouseClick(scene.window, Qt::LeftButton, {}, Scene::centre(b));
    // Three clicks were sent and one counted. The primary button comes last in the list, so its
    // count also shows that the two dead clicks before it did not block later input.
    EXPECT_EQ(scene.root->property("pressedCount").toInt(), 1);
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, Scene::centre(scene.find("ghostHovered")));
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, Scene::centre(scene.find("ghost")));
    // The ghost button without an action is clicked first and adds nothing; the second click
    // accounts for the single tap.
    EXPECT_EQ(scene.root->property("tapCount").toInt(), 1);

    // Hover: an enabled button grows to 1.025, a disabled one does not move.
    QTest::mouseMove(scene.window, Scene::centre(disabled));
    // An absence of movement cannot be polled for, so the test gives a hover animation 300 ms to
    // show itself and then expects exactly 1.0. The growing button below is polled instead,
    // because its end value is known.
    scene.settle(300);
    EXPECT_DOUBLE_EQ(disabled->scale(), 1.0);
    QTest::mouseMove(scene.window, Scene::centre(scene.find("hovered")));
    ASSERT_TRUE(test::waitUntil(
        [&] { return std::abs(scene.find("hovered")->scale() - 1.025) < 1e-6; }, 2000));
    // Leaving while pressed clears the pressed scale without acting.
    QTest::mousePress(scene.window, Qt::LeftButton, {}, Scene::centre(primary));
    // The press must be seen before the pointer leaves. Otherwise the next wait, for down to be
    // false, could succeed at once without the button ever having been pressed.
    ASSERT_TRUE(test::waitUntil([&] { return primary->property("down").toBool(); }, 1000));
    // The point (5, 400) lies in the 40 unit margin around the column of this 900 by 420 window,
    // so the release lands on no button.
    QTest::mouseMove(scene.window, QPoint(5, 400));
    ASSERT_TRUE(test::waitUntil([&] { return !primary->property("down").toBool(); }, 1000));
    QTest::mouseRelease(scene.window, Qt::LeftButton, {}, QPoint(5, 400));
    // Still the 1 from the earlier click: a press that ends outside the button adds nothing.
    EXPECT_EQ(scene.root->property("pressedCount").toInt(), 1);

    // The pointer is parked on purpose before each picture: the dark one shows an enabled button
    // grown under it, the light one a ghost button that has no action.
    QTest::mouseMove(scene.window, Scene::centre(scene.find("hovered")));
    scene.settle(400);
    scene.grab(QStringLiteral("buttons_hubDark.png"));
    QTest::mouseMove(scene.window, Scene::centre(scene.find("ghostHovered")));
    scene.theme(ThemeId::hubLight);
    scene.grab(QStringLiteral("buttons_hubLight.png"));
}

// Both field tests load this string into a Scene of their own, so typed text does not leak between
// them. The code handlers append one entry per signal by assigning a new array, which keeps the
// order and the number of signals readable from C++. Autofocus is off for both code fields, so
// nothing has focus until a test clicks.
const QByteArray kFields = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 900
    height: 560
    color: Theme.background
    property var completions: []
    property var changes: []
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Column {
            x: 40; y: 30
            width: 360
            spacing: 18
            AppField { objectName: "user"; width: parent.width; label: "نام کاربری"; icon: "person"; ltr: true; text: "arash" }
            AppField { objectName: "password"; width: parent.width; label: "رمز عبور"; icon: "lock"; obscure: true; text: "secret" }
            AppField { objectName: "phone"; width: parent.width; label: "شمارهٔ موبایل"; icon: "phone"; ltr: true; digitsOnly: true; maxLength: 10 }
            AppField { objectName: "name"; width: parent.width; label: "نام کامپیوتر"; icon: "info"; text: "کامپیوتر ۳" }
        }
        Column {
            x: 460; y: 40
            spacing: 30
            OtpField {
                objectName: "otp"
                autofocus: false
                onChanged: code => changes = changes.concat([code])
                onCompleted: code => completions = completions.concat([code])
            }
            OtpField { objectName: "otpIdle"; autofocus: false }
        }
    }
}
)";

TEST(GalleryControls, FieldsFollowFocusAndHideThePassword) {
    Scene scene(kFields);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* user = scene.find("user");
    QQuickItem* password = scene.find("password");
    QQuickItem* phone = scene.find("phone");
    ASSERT_TRUE(user && password && phone);
    // Every AppField uses the same inner object names, so these helpers search below one given
    // field instead of the whole scene.
    auto box = [](QQuickItem* f) { return f->findChild<QQuickItem*>("fieldBox"); };
    auto input = [](QQuickItem* f) { return f->findChild<QQuickItem*>("fieldInput"); };
    auto label = [](QQuickItem* f) { return f->findChild<QQuickItem*>("fieldLabel"); };

    QTest::mouseClick(scene.window, Qt::LeftButton, {}, Scene::centre(input(phone)));
    ASSERT_TRUE(test::waitUntil([&] { return input(phone)->hasActiveFocus(); }, 2000));
    scene.settle(400);
    // The accent is read after the settle, so the label and the palette are compared once the
    // focus colours have had time to arrive.
    const QColor accent = AnimatedPaletteScope::application().accent();
    // The border is a grouped property: it comes back as an object, and its width is then read
    // from that. The focused box has 1.6 and the untouched user field, checked below as the
    // contrast, keeps 1.0.
    EXPECT_DOUBLE_EQ(box(phone)->property("border").value<QObject*>()->property("width").toDouble(),
                     1.6);
    EXPECT_EQ(label(phone)->property("color").value<QColor>(), accent);
    EXPECT_DOUBLE_EQ(box(user)->property("border").value<QObject*>()->property("width").toDouble(),
                     1.0);
    EXPECT_NE(label(user)->property("color").value<QColor>(), accent);

    // Persian digits become Latin, letters stay out, and the eleventh digit is refused.
    test::typeText(scene.window, QStringLiteral("۰۹۱۲x345678999"));
    // Thirteen digits and one letter were typed. The four Persian digits and 345678 fill the
    // maxLength of 10, so the x is skipped without using up a place and the three nines are
    // dropped.
    EXPECT_EQ(phone->property("text").toString(), "0912345678");

    // The password shows dots until the eye is pressed.
    EXPECT_EQ(input(password)->property("displayText").toString(), QStringLiteral("••••••"));
    auto* eye = password->findChild<QQuickItem*>("fieldEye");
    auto* tip = password->findChild<QObject*>("fieldEyeTip");
    ASSERT_TRUE(eye && tip);
    // The tip names what a press will do next, so it offers to show the password while it is
    // hidden and to hide it once it is shown.
    EXPECT_EQ(tip->property("text").toString(), "نمایش رمز");
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, Scene::centre(eye));
    EXPECT_EQ(input(password)->property("displayText").toString(), "secret");
    EXPECT_EQ(tip->property("text").toString(), "مخفی کردن رمز");
    scene.settle(400);
    scene.grab(QStringLiteral("fields_revealed_hubDark.png"));
    // A second press must hide the text again; this also puts the dots back before the general
    // pictures are taken.
    QTest::mouseClick(scene.window, Qt::LeftButton, {}, Scene::centre(eye));
    EXPECT_EQ(input(password)->property("displayText").toString(), QStringLiteral("••••••"));

    // Left to right fields align left, the others right.
    EXPECT_EQ(input(user)->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignLeft));
    EXPECT_EQ(input(scene.find("name"))->property("effectiveHorizontalAlignment").toInt(),
              int(Qt::AlignRight));

    QTest::mouseMove(scene.window, Scene::centre(input(user)));
    scene.settle(400);
    scene.grab(QStringLiteral("fields_hubDark.png"));
    scene.theme(ThemeId::hubLight);
    scene.grab(QStringLiteral("fields_hubLight.png"));
}

TEST(GalleryControls, OtpCellsShowPersianDigitsAndCompleteOnce) {
    Scene scene(kFields);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* otp = scene.find("otp");
    ASSERT_TRUE(otp);
    // Looks the cell up afresh on each call, with indexes from 0 to 4. The assertion on cell 4
    // guards the loops below, which use the result without checking it.
    auto cell = [&](int i) { return Scene::findItem(otp, QStringLiteral("otpCell%1").arg(i)); };
    ASSERT_TRUE(cell(4));

    // No focus: no cell active or grown.
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(cell(i)->scale(), 1.0);
    // The cells run left to right even right to left.
    for (int i = 1; i < 5; ++i)
        EXPECT_GT(cell(i)->mapToScene({0, 0}).x(), cell(i - 1)->mapToScene({0, 0}).x());

    QTest::mouseClick(scene.window, Qt::LeftButton, {}, Scene::centre(otp));
    ASSERT_TRUE(test::waitUntil(
        [&] { return otp->findChild<QQuickItem*>("otpInput")->hasActiveFocus(); }, 2000));
    // With an empty code the active cell is the first one. It is marked twice, by a scale of 1.06
    // and by a visible caret.
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(cell(0)->scale() - 1.06) < 1e-6; }, 2000));
    EXPECT_TRUE(cell(0)->findChild<QQuickItem*>("cellCaret")->isVisible());
    scene.grab(QStringLiteral("otp_empty_hubDark.png"));

    test::typeText(scene.window, QStringLiteral("۱۲۳"));
    // The code holds Latin digits whatever was typed, while the cells show Persian ones: "123"
    // here against "۱" and "۳" in the cells below.
    EXPECT_EQ(otp->property("code").toString(), "123");
    // After three digits the next one goes to index 3, so the growth has moved there and a filled
    // cell such as index 1 is back at 1.0.
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(cell(3)->scale() - 1.06) < 1e-6; }, 2000));
    EXPECT_EQ(cell(0)->findChild<QQuickItem*>("cellDigit")->property("text").toString(), "۱");
    EXPECT_EQ(cell(2)->findChild<QQuickItem*>("cellDigit")->property("text").toString(), "۳");
    EXPECT_EQ(cell(1)->scale(), 1.0);
    scene.settle(400);
    scene.grab(QStringLiteral("otp_three_hubDark.png"));

    test::typeText(scene.window, QStringLiteral("4a5"));
    const QStringList completions = scene.root->property("completions").toStringList();
    ASSERT_EQ(completions, QStringList{"12345"});
    // One entry for each accepted digit. The letter in "4a5" leaves no trace: the list goes from
    // "1234" straight to "12345".
    EXPECT_EQ(scene.root->property("changes").toStringList(),
              (QStringList{"1", "12", "123", "1234", "12345"}));
    // Moving the caret and typing past the end reports nothing more.
    QTest::keyClick(scene.window, Qt::Key_Left);
    QTest::keyClick(scene.window, Qt::Key_Right);
    test::typeText(scene.window, QStringLiteral("6"));
    EXPECT_EQ(scene.root->property("completions").toStringList().size(), 1);
    EXPECT_EQ(otp->property("code").toString(), "12345");
    scene.settle(400);
    EXPECT_DOUBLE_EQ(cell(4)->scale(), 1.0);  // filled and active: not grown, no caret
    EXPECT_FALSE(cell(4)->findChild<QQuickItem*>("cellCaret")->isVisible());
    scene.grab(QStringLiteral("otp_full_hubDark.png"));
    scene.theme(ThemeId::hubLight);
    scene.grab(QStringLiteral("otp_full_hubLight.png"));
}

}  // namespace
}  // namespace quillarene
