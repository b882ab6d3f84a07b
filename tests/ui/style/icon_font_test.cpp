/*
 * Follows the icon font from its registered family name through the lookup by name to the pixels
 * it leaves. The table from iconTable ties the tests together: its entries are painted one by one
 * with paintIcon, then shown all at once by the QML Icon element. A glyph counts as drawn when
 * inkPixels finds enough bright pixels on an empty ground, and an unknown name must leave none.
 */
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>

#include "ui/scene.h"
#include "ui/style/fonts.h"
#include "ui/style/icons.h"

namespace quillarene {
namespace {

using test::Scene;

// Counts pixels brighter than grey 60 in area, which must lie inside the image. QRect's right and
// bottom are the last column and row within it, hence the <= in both loops. Icons are drawn white
// on black or on transparency, and a fully transparent pixel reads as 0, so both grounds count as
// empty.
int inkPixels(const QImage& image, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 60) ++n;
    return n;
}

TEST(IconFont, TheRegisteredFileIsTheRoundMaterialFont) {
    const QStringList families = iconFontFamilies();
    // Exactly one family is expected; ASSERT also keeps front() from running on an empty list.
    ASSERT_EQ(families, QStringList{QString::fromLatin1(kIconFontFamily)});
    EXPECT_EQ(families.front(), QStringLiteral("Material Icons Round"));
    // The same codepoint has another outline in the filled and outlined styles; the font we
    // draw with is the round one by its own name table.
    QRawFont raw = QRawFont::fromFont(iconFont(24));
    EXPECT_EQ(raw.familyName(), QStringLiteral("Material Icons Round"));
}

// The match is exact: a capital letter or a trailing space makes the name unknown.
TEST(IconFont, TableLooksUpByNameAndDropsUnknownNames) {
    struct Case {
        const char* name;
        std::optional<char32_t> codepoint;
    };
    const Case cases[] = {
        {"desktop_windows", 0xe30c},
        {"check", 0xe5ca},
        {"priority_high", 0xe645},
        {"close", 0xe5cd},
        {"downloading", 0xf001},
        {"wifi_off", 0xe648},
        {"account_balance_wallet", 0xe850},
        {"volume_up", 0xe050},
        {"", std::nullopt},
        {"nope", std::nullopt},
        {"Check", std::nullopt},
        {"check ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(iconCodepoint(QString::fromLatin1(c.name)), c.codepoint) << c.name;
        // Both lookups must agree: the text is empty exactly when there is no codepoint.
        EXPECT_EQ(iconText(QString::fromLatin1(c.name)).isEmpty(), !c.codepoint) << c.name;
    }
    EXPECT_GE(iconTable().size(), 50u);
}

// Every entry of the table has a glyph in the font: drawn at 32 px it leaves ink, and the
// font reports the character as supported.
TEST(IconFont, EveryTableEntryDrawsAGlyph) {
    const QFont font = iconFont(32);
    const QRawFont raw = QRawFont::fromFont(font);
    // An invalid raw font supports no character, so each entry would fail below and hide the real
    // cause.
    ASSERT_TRUE(raw.isValid());
    for (const IconEntry& e : iconTable()) {
        EXPECT_TRUE(raw.supportsCharacter(uint(e.codepoint))) << e.name;
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintIcon(&p, QString::fromLatin1(e.name), Qt::white, QRectF(0, 0, 40, 40), 32);
        // The painter has to finish before the image is read.
        p.end();
        // Ink is checked besides supportsCharacter because a font can map a character to an empty
        // outline.
        EXPECT_GT(inkPixels(image, image.rect()), 20) << e.name;
    }
    // The counterpart: with an unknown name paintIcon leaves the image untouched, so the ink above
    // comes from the glyphs.
    QImage blank(40, 40, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    QPainter p(&blank);
    paintIcon(&p, u"no_such_icon", Qt::white, QRectF(0, 0, 40, 40), 32);
    p.end();
    EXPECT_EQ(inkPixels(blank, blank.rect()), 0);
}

// The QML element: every name drawn in a grid; an unknown name leaves its cell empty.
TEST(IconFont, IconElementRendersEveryName) {
    Scene scene(R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 10 * 48 + 48
    height: Math.ceil((Icons.names.length + 1) / 10) * 48 + 48
    color: "black"
    Grid {
        objectName: "grid"
        x: 24; y: 24
        columns: 10
        Repeater {
            model: Icons.names.concat(["no_such_icon"])
            Item {
                width: 48; height: 48
                Icon { anchors.centerIn: parent; name: modelData; size: 28.5; color: "white" }
            }
        }
    }
}
)",
                200);
    ASSERT_TRUE(scene.ok()) << scene.error.toStdString();
    const QImage image = scene.grab(QStringLiteral("icons-all.png"));
    const int count = int(iconTable().size());
    const qreal dpr = image.devicePixelRatio();
    // Runs one past the table, to the cell of the unknown name. Icons.names must have the table's
    // length for that cell to be the last, and its order for a failure to name the right icon.
    for (int i = 0; i <= count; ++i) {
        // The inner 40 x 40 of a 48 px cell, scaled to device pixels. Index 23 is column 3, row 2:
        // x = 24 + 144 + 4 = 172, y = 24 + 96 + 4 = 124.
        const QRect cell(int((24 + (i % 10) * 48 + 4) * dpr), int((24 + (i / 10) * 48 + 4) * dpr),
                         int(40 * dpr), int(40 * dpr));
        const int ink = inkPixels(image, cell);
        if (i < count)
            EXPECT_GT(ink, 20) << iconTable()[std::size_t(i)].name;
        else
            EXPECT_EQ(ink, 0) << "unknown name";
    }
}

}  // namespace
}  // namespace quillarene
