// Kit components take icon names through Glyph: the names it does not draw come from the font.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ui/controls/glyph.h"

namespace quillarene {
namespace {

int inkOf(const QString& name) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Glyph::paintGlyph(&p, name, Qt::white, QRectF(0, 0, 40, 40));
    p.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) ++ink;
    return ink;
}

TEST(GlyphFallback, FontNamesDrawAndUnknownNamesDoNot) {
    for (const char* name : {"lan", "computer", "pin", "link", "search_off", "lock"})
        EXPECT_GT(inkOf(QString::fromLatin1(name)), 20) << name;
    EXPECT_EQ(inkOf(QStringLiteral("no_such_icon")), 0);
    EXPECT_EQ(inkOf(QString()), 0);
}

}  // namespace
}  // namespace quillarene
