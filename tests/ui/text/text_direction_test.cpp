// Every Persian text of the tables runs right to left when the kit's text element shows it,
// whatever its first letter: "Steam وصل است" keeps its Latin word at the right end.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextLayout>
#include <memory>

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
