// The lock screen's update and transfer cards, drawn for each stage.
#include <gtest/gtest.h>

#include "lan/game_transfer.h"
#include "lan/update_progress.h"
#include "ui/cards/transfer_flow.h"
#include "ui/scene.h"

namespace quillarene {
namespace {

using test::Scene;

// Loads windows of progress cards from QML, pushes C++ progress values into them and checks what
// their named children then show. A test builds a Scene, hands values from update() or copy() to a
// card through put(), lets the scene settle where end values matter, and reads the children back
// through part() and statusOf(). Object names are the link between the QML text and the checks, so
// both must change together. Some expected lines come from statusText() on a value built by the
// same helpers, others are literal strings.
constexpr qint64 kMiB = 1024 * 1024;

// The mirroring set on the Item is inherited by its children, so the cards are laid out right to
// left. No card gets a progress value here; the test sets it after loading.
const QByteArray kCards = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 820
    height: 1040
    color: Theme.background
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Column {
            x: 20
            y: 20
            spacing: 16
            UpdateProgressCard { objectName: "u-checking"; width: 360 }
            UpdateProgressCard { objectName: "u-downloading"; width: 360 }
            UpdateProgressCard { objectName: "u-done"; width: 360 }
            UpdateProgressCard { objectName: "u-failed"; width: 360 }
        }
        Column {
            x: 420
            y: 20
            spacing: 16
            GameTransferCard { objectName: "t-waiting"; width: 380; gameName: "Dota 2"; sourceName: "PC-3"; deviceName: "PC-7" }
            GameTransferCard { objectName: "t-copying"; width: 380; gameName: "Counter-Strike 2"; sourceName: "PC-3"; deviceName: "PC-7" }
            GameTransferCard { objectName: "t-stalled"; width: 380; gameName: "Rocket League"; sourceName: "PC-3"; deviceName: "PC-7" }
            GameTransferCard { objectName: "t-unknown"; width: 380; gameName: "Valheim"; sourceName: "کامپیوتر دیگر"; deviceName: "PC-7" }
        }
    }
}
)";

// The fade test reuses this window and drives "t-done" through copying and finishing, so that name
// does not fix the card's stage.
const QByteArray kEnds = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 420
    height: 640
    color: Theme.background
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Column {
            x: 20
            y: 20
            spacing: 16
            GameTransferCard { objectName: "t-done"; width: 380; gameName: "Dota 2"; sourceName: "PC-3"; deviceName: "PC-7" }
            GameTransferCard { objectName: "t-failed"; width: 380; gameName: "Dota 2"; sourceName: "PC-3"; deviceName: "PC-7" }
            GameTransferCard { objectName: "t-cancelled"; width: 380; gameName: "Dota 2"; sourceName: "PC-3"; deviceName: "PC-7" }
        }
    }
}
)";

// A null version or msg leaves that field at its default. The strings are read as Latin-1, so text
// in other scripts would be garbled.
UpdateProgress update(const char* stage, int pct = 0, const char* version = nullptr,
                      const char* msg = nullptr) {
    UpdateProgress p;
    p.stage = QString::fromLatin1(stage);
    p.pct = pct;
    if (version) p.version = QString::fromLatin1(version);
    if (msg) p.msg = QString::fromLatin1(msg);
    return p;
}

CopyProgress copy(const char* stage, qint64 bytes = 0, qint64 total = 0, qint64 speed = 0,
                  const char* msg = nullptr) {
    CopyProgress p;
    p.job = QStringLiteral("j1");
    p.stage = QString::fromLatin1(stage);
    p.bytes = bytes;
    p.total = total;
    p.speed = speed;
    if (msg) p.msg = QString::fromLatin1(msg);
    return p;
}

template <typename T>
void put(Scene& scene, const char* card, const T& progress) {
    QQuickItem* it = scene.find(QString::fromLatin1(card));
    // A fatal assertion needs a void function and leaves only put(), not the test that called it.
    // The card's name in the message tells which call failed.
    ASSERT_TRUE(it) << card;
    it->setProperty("progress", QVariant::fromValue(progress));
}

// Searches below the card and not the whole scene, because names such as "transferFlow" occur in
// every transfer card.
QQuickItem* part(Scene& scene, const char* card, const char* name) {
    return Scene::findItem(scene.find(QString::fromLatin1(card)), QString::fromLatin1(name));
}

QString statusOf(Scene& scene, const char* card) {
    auto* fade = part(scene, card, "transferStatus");
    auto* current = fade ? fade->property("current").value<QQuickItem*>() : nullptr;
    return current ? current->property("text").toString() : QStringLiteral("<none>");
}

TEST(ProgressCards, UpdateAndTransferStages) {
    Scene scene(kCards, 0);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    put(scene, "u-checking", update("checking"));
    put(scene, "u-downloading", update("downloading", 42, "2.4.1"));
    put(scene, "u-done", update("done", 100, "2.4.1"));
    put(scene, "u-failed", update("failed", 30, nullptr, "manifest"));
    put(scene, "t-waiting", copy("waiting", 0, 8 * 1024 * kMiB, 0, "customer-active"));
    // 3 of 8 GB is 37.5 %, shown as 38. The 5120 MiB left at 85 MiB/s take about 60 seconds, hence
    // the one minute in the expected status.
    put(scene, "t-copying", copy("copying", 3 * 1024 * kMiB, 8 * 1024 * kMiB, 85 * kMiB));
    // 700 of 2048 MiB is 34.2 %, shown as 34. With speed zero the status has neither a rate nor a
    // time left.
    put(scene, "t-stalled", copy("copying", 700 * kMiB, 2 * 1024 * kMiB, 0));
    // A total of zero leaves no ratio to compute; the card must show zero percent.
    put(scene, "t-unknown", copy("copying", 0, 0, 0));
    scene.settle(900);

    // percent is compared only where percentShown is set. bar is a fraction from 0 to 1, and a
    // value above 0 also means that the filled part is visible.
    struct UpdateRow {
        const char* card;
        const char* icon;
        bool percentShown;
        const char* percent;
        bool indeterminate;
        double bar;
    };
    // The failed card was given 30 percent but expects an empty bar and no percent, while 42 while
    // downloading becomes 0.42 and Persian digits.
    const UpdateRow updates[] = {
        {"u-checking", "system_update", false, "", true, 0},
        {"u-downloading", "system_update", true, "۴۲٪", false, 0.42},
        {"u-done", "check_circle", false, "", false, 1},
        {"u-failed", "error_outline", false, "", false, 0},
    };
    for (const UpdateRow& r : updates) {
        EXPECT_EQ(part(scene, r.card, "updateIcon")->property("name").toString(), r.icon) << r.card;
        EXPECT_EQ(part(scene, r.card, "updatePercent")->isVisible(), r.percentShown) << r.card;
        if (r.percentShown)
            EXPECT_EQ(part(scene, r.card, "updatePercent")->property("text").toString(),
                      QString::fromUtf8(r.percent));
        QQuickItem* bar = part(scene, r.card, "updateBar");
        EXPECT_EQ(bar->property("indeterminate").toBool(), r.indeterminate) << r.card;
        EXPECT_DOUBLE_EQ(bar->property("value").toDouble(), r.bar) << r.card;
        EXPECT_EQ(part(scene, r.card, "updateBarRunner")->isVisible(), r.indeterminate) << r.card;
        EXPECT_EQ(part(scene, r.card, "updateBarValue")->isVisible(), r.bar > 0) << r.card;
    }
    EXPECT_EQ(part(scene, "u-failed", "updateStatus")->property("text").toString(),
              update("failed", 30, nullptr, "manifest").statusText());
    // The title holds a zero-width non-joiner, U+200C, which is invisible but counts in the
    // comparison.
    EXPECT_EQ(part(scene, "u-downloading", "updateTitle")->property("text").toString(),
              QString::fromUtf8("به\u200cروزرسانی ایجنت"));

    // The left-to-right isolate and its closing mark keep Latin counts in order inside a
    // right-to-left line. They are part of the text, so the expected strings need them too.
    const QString lri(QChar(0x2066)), pdi(QChar(0x2069));
    // Built with a total of zero although the card got 8 GB: the waiting line follows the stage
    // and message, not the counts.
    EXPECT_EQ(statusOf(scene, "t-waiting"),
              copy("waiting", 0, 0, 0, "customer-active").statusText());
    EXPECT_EQ(statusOf(scene, "t-copying"), lri + "3.0 GB / 8.0 GB" + pdi + " · " + lri +
                                                "85.0 MB/s" + pdi + " · " +
                                                QString::fromUtf8("۱ دقیقه مانده"));
    EXPECT_EQ(statusOf(scene, "t-stalled"), lri + "700 MB / 2.0 GB" + pdi);
    EXPECT_EQ(statusOf(scene, "t-unknown"), lri + "0 B / 0 B" + pdi);
    struct FlowRow {
        const char* card;
        int phase;
        const char* percent;
    };
    const FlowRow flows[] = {
        {"t-waiting", FlowLane::Waiting, ""},
        {"t-copying", FlowLane::Active, "۳۸٪"},
        {"t-stalled", FlowLane::Active, "۳۴٪"},
        {"t-unknown", FlowLane::Active, "۰٪"},
    };
    for (const FlowRow& r : flows) {
        QQuickItem* flow = part(scene, r.card, "transferFlow");
        EXPECT_EQ(flow->property("phase").toInt(), r.phase) << r.card;
        EXPECT_EQ(flow->property("percentText").toString(), QString::fromUtf8(r.percent)) << r.card;
    }
    // Compared as a number as well, since a NaN from dividing by the zero total would fail here.
    EXPECT_DOUBLE_EQ(part(scene, "t-unknown", "transferFlow")->property("progress").toDouble(), 0);
    EXPECT_EQ(part(scene, "t-copying", "transferTitle")->property("text").toString(),
              QString::fromUtf8("نصب بازی «Counter-Strike 2»"));
    scene.grab(QStringLiteral("cards-update-and-transfer.png"));
}

TEST(ProgressCards, FinalStagesInTheirTones) {
    Scene scene(kEnds, 0);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    put(scene, "t-done", copy("done", 10, 10, 0, "registered"));
    put(scene, "t-failed", copy("failed", 5, 10, 0, "no-space"));
    put(scene, "t-cancelled", copy("cancelled", 5, 10));
    scene.settle(1000);
    struct Row {
        const char* card;
        int phase;
        QColor tone;
    };
    // The tones are copied from the application palette after settling, when the cards' own
    // colours are read too.
    const Row rows[] = {
        {"t-done", FlowLane::Done, AnimatedPaletteScope::application().success()},
        {"t-failed", FlowLane::Failed, AnimatedPaletteScope::application().danger()},
        {"t-cancelled", FlowLane::Cancelled, AnimatedPaletteScope::application().textDim()},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(part(scene, r.card, "transferFlow")->property("phase").toInt(), r.phase);
        auto* fade = part(scene, r.card, "transferStatus");
        auto* text = fade->property("current").value<QQuickItem*>();
        ASSERT_TRUE(text) << r.card;
        // Final lines are in the card's tone.
        EXPECT_EQ(text->property("color").value<QColor>().rgba(), r.tone.rgba()) << r.card;
    }
    // The expected values leave out the card's byte counts, so the final lines may not depend on
    // them.
    EXPECT_EQ(statusOf(scene, "t-done"), copy("done", 0, 0, 0, "registered").statusText());
    EXPECT_EQ(statusOf(scene, "t-failed"), copy("failed", 0, 0, 0, "no-space").statusText());
    scene.grab(QStringLiteral("cards-transfer-final.png"));
}

// While copying the counts change in place; a new stage fades in over the old line.
TEST(ProgressCards, TheStatusLineFadesByStageNotByCount) {
    Scene scene(kEnds, 0);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    put(scene, "t-done", copy("copying", 1 * kMiB, 10 * kMiB, kMiB));
    scene.settle(400);
    auto* fade = part(scene, "t-done", "transferStatus");
    QQuickItem* first = fade->property("current").value<QQuickItem*>();
    ASSERT_TRUE(first);

    // Nothing settles between this put and the checks, so the new count must appear at once. The
    // same item pointer and a count of one show that the text changed in place.
    put(scene, "t-done", copy("copying", 2 * kMiB, 10 * kMiB, kMiB));
    EXPECT_EQ(fade->property("count").toInt(), 1);
    EXPECT_EQ(fade->property("current").value<QQuickItem*>(), first);
    EXPECT_TRUE(first->property("text").toString().startsWith(QChar(0x2066) + QString("2.0 MB")));

    // A new stage makes a second text item current at once, while the fade is still running. After
    // settling the count is back to one, so the old item has gone.
    put(scene, "t-done", copy("finishing", 10 * kMiB, 10 * kMiB, kMiB));
    EXPECT_TRUE(fade->property("fading").toBool());
    EXPECT_NE(fade->property("current").value<QQuickItem*>(), first);
    scene.settle(500);
    EXPECT_EQ(fade->property("count").toInt(), 1);
    EXPECT_EQ(statusOf(scene, "t-done"), copy("finishing").statusText());
}

}  // namespace
}  // namespace quillarene
