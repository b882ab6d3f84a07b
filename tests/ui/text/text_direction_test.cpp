// Every Persian text of the tables runs right to left when the kit's text element shows it,
// whatever its first letter: "Steam وصل است" keeps its Latin word at the right end. A line
// with no Persian letter runs left to right, and a key combination or a size inside a Persian
// sentence keeps its symbols in its own order.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTextLayout>
#include <memory>

#include "features/common/progress_cards.h"
#include "features/dashboard/dashboard_texts.h"
#include "features/lock/phone_texts.h"
#include "lan/game_transfer.h"
#include "qml/qml_engine.h"
#include "support/table_texts.h"
#include "ui/scene.h"
#include "ui/text/text_direction.h"

namespace quillarene {
namespace {

// What Qt lays out for an AppText: the Text item's own text, in the element's font, with no
// direction given (Qt's plain-text layout takes it from the text).
struct Laid {
    QString shown;
    double startX = 0;  // where the first character of the text stands
    double endX = 0;    // where the first line's last character ends
};

Laid layOut(QQuickItem* label) {
    Laid out;
    out.shown = TextDirection::shownTextProperty(label).read(label).toString();
    QTextLayout layout(out.shown, label->property("font").value<QFont>());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    out.startX = line.cursorToX(0);
    out.endX = line.cursorToX(line.textStart() + line.textLength());
    return out;
}

TEST(TextDirection, EveryPersianTextOfTheTablesRunsRightToLeft) {
    const QList<test::TableText> texts = test::persianTableTexts();
    // Every layer's tables are read, the sentences of the report among them.
    ASSERT_GT(texts.size(), 300);
    QStringList all;
    for (const test::TableText& t : texts) all << t.text;
    for (const char* known :
         {"QR را با دوربین گوشی بخوان و تأیید کن", "Steam وصل است", "Steam وصل نیست",
          "Steam باز است ولی وارد حساب نشده\u200cای",
          "Hub به\u200cصورت خودکار پیدا نشد؛ آدرسش را دستی وارد کن", "Hub جواب نداد"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(known))) << known;

    QQmlEngine engine;
    useQmlModule(engine);
    QQmlComponent component(&engine);
    component.setData("import Quillarene\nAppText { size: 15 }", QUrl("qrc:/test/Line.qml"));
    std::unique_ptr<QObject> root(component.create());
    auto* label = qobject_cast<QQuickItem*>(root.get());
    ASSERT_TRUE(label) << component.errorString().toStdString();
    for (const test::TableText& t : texts) {
        SCOPED_TRACE((t.where + QStringLiteral(": ") + t.text).toStdString());
        label->setProperty("text", t.text);
        // The element still reads back the text as it was given.
        EXPECT_EQ(label->property("text").toString(), t.text);
        const Laid laid = layOut(label);
        EXPECT_GT(laid.startX, laid.endX) << "laid out left to right";
    }
    // A line set left to right runs left to right, also when it begins with a Persian word.
    label->setProperty("ltr", true);
    label->setProperty("text", QString::fromUtf8("نسخه 1.2.3 build"));
    const Laid ltr = layOut(label);
    EXPECT_LT(ltr.startX, ltr.endX);
}

// An AppText made on its own, as a screen makes one.
struct Label {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickItem* item = nullptr;
    QString error;

    explicit Label(const QByteArray& qml = "import Quillarene\nAppText { size: 15 }") {
        useQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl("qrc:/test/Line.qml"));
        root.reset(component.create());
        item = qobject_cast<QQuickItem*>(root.get());
        if (!item) error = component.errorString();
    }
};

// Where Qt lays the glyphs of one text out: the text the element shows, laid out as Qt Quick
// lays out a plain text (its breaks become line separators of one paragraph), in its font.
class GlyphPlaces {
public:
    GlyphPlaces(const QString& shown, const QFont& font) : shown_(shown) {
        QString laid = shown;
        laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout_.setText(laid);
        layout_.setFont(font);
        layout_.beginLayout();
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine())
            line.setLineWidth(100000);
        layout_.endLayout();
    }

    // The box of the glyphs that `length` characters from `from` of the shown text make.
    QRectF box(int from, int length) const {
        QRectF out;
        for (const QGlyphRun& run : layout_.glyphRuns(from, length)) out |= run.boundingRect();
        return out;
    }
    const QString& shown() const { return shown_; }

private:
    QString shown_;
    QTextLayout layout_;
};

bool isPersianLetter(QChar c) { return c.isLetter() && c.script() == QChar::Script_Arabic; }

// How `run`, a left-to-right run of `text`, is laid out in the line the element shows: its
// characters stand left to right in their order, and it stands to the left of the Persian
// letter before it and to the right of the one after it. Empty when it does; else what is wrong.
QString checkRun(const GlyphPlaces& places, const QString& run) {
    const QString& shown = places.shown();
    const int at = int(shown.indexOf(run));
    if (at < 0) return QStringLiteral("the run is not in the shown text");
    double last = -1e9;
    double firstX = 0;
    int counted = 0;
    for (int i = at; i < at + run.size(); ++i) {
        if (shown[i].isSpace()) continue;
        const QRectF b = places.box(i, 1);
        if (b.isEmpty()) continue;
        // Glyphs of one cluster share a place; a step back is a turn.
        if (b.center().x() < last - 0.5)
            return QStringLiteral("\"%1\" stands left of what comes before it").arg(shown[i]);
        if (counted++ == 0) firstX = b.center().x();
        last = b.center().x();
    }
    if (counted > 1 && !(firstX < last)) return QStringLiteral("the run does not run rightwards");
    const QRectF whole = places.box(at, int(run.size()));
    for (int i = at - 1; i >= 0; --i) {
        if (!isPersianLetter(shown[i])) continue;
        if (places.box(i, 1).center().x() < whole.right())
            return QStringLiteral("the Persian word before the run is not right of it");
        break;
    }
    for (int i = at + int(run.size()); i < shown.size(); ++i) {
        if (!isPersianLetter(shown[i])) continue;
        if (places.box(i, 1).center().x() > whole.left())
            return QStringLiteral("the Persian word after the run is not left of it");
        break;
    }
    return {};
}

// One line of each kind, with what must read left to right in it.
struct LineCase {
    QString kind;
    QString text;
    QStringList runs;
};

QList<LineCase> lineCases() {
    QList<LineCase> cases = {
        {"a Latin track title", "Hello, world!", {"Hello, world!"}},
        {"a Latin title that begins with a number", "1. Intro (Live)", {"1. Intro (Live)"}},
        {"a Latin game description",
         "Build a colony on a frozen world.\nSurvive the winter, then the next one!",
         {"Build a colony on a frozen world.", "Survive the winter, then the next one!"}},
        {"a Persian line that begins with a Latin word", texts::dashSteamSignedIn, {"Steam"}},
        {"a Persian line that begins with a Latin word", texts::phoneScanQr, {"QR"}},
    };
    // Every key combination of the music views, found in their table as it stands.
    const QRegularExpression combination(
        QStringLiteral("Ctrl ?\\+ ?Alt ?\\+ ?[^\\s\u2069\u060C)]+|Play/Pause"));
    int combinations = 0;
    for (const test::TableText& t : test::persianTableTexts()) {
        if (!t.where.contains(QLatin1String("music_view_texts.h")) ||
            !t.text.contains(QLatin1String("Ctrl")))
            continue;
        LineCase c{QStringLiteral("a key combination (%1)").arg(t.where), t.text, {}};
        for (const QRegularExpressionMatch& m : combination.globalMatch(t.text))
            c.runs << m.captured();
        cases << c;
        ++combinations;
    }
    EXPECT_GE(combinations, 12);
    // Sizes and a speed in the copy card's line.
    CopyProgress copy;
    copy.stage = QStringLiteral("copying");
    copy.bytes = 1288490189;
    copy.total = 4294967296;
    copy.speed = 3250586;
    TransferCardModel card;
    card.setProgress(QVariant::fromValue(copy));
    cases << LineCase{"sizes in a Persian line",
                      card.statusLine(),
                      {formatBytes(copy.bytes) + " / " + formatBytes(copy.total),
                       formatBytes(copy.speed) + "/s"}};
    return cases;
}

TEST(TextDirection, LatinLinesAndLatinRunsInPersianLinesKeepTheirOrder) {
    const QList<LineCase> cases = lineCases();
    Label label;
    ASSERT_TRUE(label.item) << label.error.toStdString();
    const QFont font = label.item->property("font").value<QFont>();
    for (const LineCase& c : cases) {
        SCOPED_TRACE((c.kind + QStringLiteral(": ") + c.text).toStdString());
        ASSERT_FALSE(c.runs.isEmpty());
        label.item->setProperty("text", c.text);
        const GlyphPlaces places(
            TextDirection::shownTextProperty(label.item).read(label.item).toString(), font);
        for (const QString& run : c.runs)
            EXPECT_EQ(checkRun(places, run).toStdString(), "") << run.toStdString();
    }
}

TEST(TextDirection, ALatinLineStaysAlignedToTheRightOfARightToLeftLayout) {
    Label label(R"(
import QtQuick
import Quillarene
Item {
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    AppText { objectName: "line"; width: 400; size: 15 }
    AppText { objectName: "left"; width: 400; size: 15; horizontalAlignment: Text.AlignLeft }
})");
    ASSERT_TRUE(label.item) << label.error.toStdString();
    for (const char* name : {"line", "left"}) {
        SCOPED_TRACE(name);
        auto* line = label.item->findChild<QQuickItem*>(QString::fromLatin1(name));
        ASSERT_TRUE(line);
        for (const char* text : {"Hello, world!", "سلام دنیا", "Steam وصل است"}) {
            line->setProperty("text", QString::fromUtf8(text));
            EXPECT_EQ(line->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight))
                << text;
        }
    }
}

TEST(TextDirection, GalleryOfTheLineKinds) {
    test::Scene scene(R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    property var lines: []
    color: Theme.background
    Item {
        anchors.fill: parent
        anchors.margins: 24
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Column {
            width: parent.width
            spacing: 6
            Repeater {
                model: lines
                AppText {
                    required property string modelData
                    width: parent.width
                    text: modelData
                    size: 15
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
)");
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QStringList lines;
    for (const LineCase& c : lineCases()) lines << c.text;
    scene.window->setProperty("lines", lines);
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1000, 500)}) {
        scene.window->resize(size);
        scene.settle(200);
        scene.grab(QStringLiteral("bidi-lines-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

// The ink of `word` shown alone against the same line: the share of its inked pixels that are
// inked in the line's picture too, both aligned to the right edge.
double shareOfInk(const QImage& line, const QImage& word) {
    int inked = 0;
    int shared = 0;
    for (int y = 0; y < word.height(); ++y) {
        for (int x = 0; x < word.width(); ++x) {
            if (qRed(word.pixel(x, y)) < 128) continue;
            ++inked;
            // A pixel's neighbours count: the two pictures may round a glyph's edge apart.
            bool hit = false;
            for (int dx = -1; dx <= 1 && !hit; ++dx) {
                const int lx = std::clamp(x + dx, 0, line.width() - 1);
                hit = qRed(line.pixel(lx, y)) >= 128;
            }
            shared += hit;
        }
    }
    return inked ? double(shared) / inked : 0;
}

TEST(TextDirection, ALineThatBeginsWithALatinWordShowsItAtTheRightEnd) {
    test::Scene scene(R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 520
    height: 90
    color: "black"
    AppText {
        objectName: "line"
        anchors.fill: parent
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        rightPadding: 20
        size: 40
        weight: 800
        color: "white"
    }
}
)");
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    QQuickItem* line = scene.find("line");
    ASSERT_TRUE(line);
    auto shot = [&](const char* text, const QString& file) {
        line->setProperty("text", QString::fromUtf8(text));
        scene.settle(200);
        return scene.grab(file).convertToFormat(QImage::Format_RGB32);
    };
    const QImage sentence = shot("Steam وصل است", QStringLiteral("text_direction_latin_first.png"));
    const QImage latin = shot("Steam", QStringLiteral("text_direction_latin_word.png"));
    const QImage persian = shot("وصل", QStringLiteral("text_direction_persian_word.png"));
    // The Latin word stands where it stands alone, at the right edge; the Persian word that
    // follows it in reading order stands to its left.
    EXPECT_GT(shareOfInk(sentence, latin), 0.9);
    EXPECT_LT(shareOfInk(sentence, persian), 0.6);
}

}  // namespace
}  // namespace quillarene
