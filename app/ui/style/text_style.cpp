/*
 * Builds the kit's QFont from a pixel size, weight and letter spacing, and fills TextStyle
 * defaults for absent arguments; TextStyle::font() goes through the same appFont.
 */
#include "ui/style/text_style.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "ui/style/fonts.h"

namespace quillarene {

namespace {

// The dots per inch that QFont uses to turn points into pixels.
double fontDpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return std::round(screen->logicalDotsPerInchY());
    return 100;
}

}  // namespace

QFont appFont(double size, int weight, double letterSpacing) {
    QFont font(QString::fromLatin1(kAppFontFamily));
    font.setFamilies(
        {QString::fromLatin1(kAppFontFamily), QString::fromLatin1(kLatinFallbackFamily)});
    // setPixelSize takes whole numbers only, so a fractional size goes in as points: at 96 dpi,
    // 13.5 becomes 10.125 pt, which Qt turns back into 13.5 pixels. A size of zero or less sets
    // neither and leaves QFont's default.
    if (size == std::floor(size) && size > 0)
        font.setPixelSize(int(size));
    else if (size > 0)
        font.setPointSizeF(size * 72.0 / fontDpi());
    // QFont accepts weights from 1 to 1000, so others are pulled to the nearer end.
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QFont TextStyle::font() const { return appFont(size, weight, letterSpacing.value_or(0)); }

TextStyle appTextStyle(double size, const TextStyleArgs& args) {
    TextStyle style;
    style.size = size;
    style.weight = args.weight.value_or(TextStyle::kDefaultWeight);
    style.height = args.height.value_or(TextStyle::kDefaultHeight);
    style.color = args.color;
    style.letterSpacing = args.letterSpacing;
    style.shadows = args.shadows;
    return style;
}

}  // namespace quillarene
