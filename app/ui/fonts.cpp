/*
 * Registers the font files from the app's resources and sets the default font; a QGuiApplication
 * must exist first.
 */
#include "ui/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace quillarene {

int loadAppFonts() {
    // Minus one means not tried yet; later calls return the first count, even if some files
    // failed.
    static int loaded = -1;
    if (loaded >= 0) return loaded;
    loaded = 0;
    for (const char* w : {"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold",
                          "ExtraBold", "Black"}) {
        if (QFontDatabase::addApplicationFont(
                QStringLiteral(":/fonts/Vazirmatn-%1.ttf").arg(QLatin1String(w))) >= 0)
            ++loaded;
    }
    QFont font(QString::fromLatin1(kAppFontFamily));
    font.setWeight(QFont::Medium);
    QGuiApplication::setFont(font);
    return loaded;
}

}  // namespace quillarene
