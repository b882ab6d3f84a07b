/*
 * Registers the bundled fonts with Qt once per process, sets the application's default font and
 * remembers the icon font's id so that its family names can be asked for later.
 */
#include "ui/style/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include "ui/style/icons.h"

namespace quillarene {

namespace {
int iconFontId = -1;
}

int loadAppFonts() {
    static int loaded = -1;
    if (loaded >= 0) return loaded;
    // Set before the files are tried, so if none can be registered later calls return 0 instead of
    // trying again.
    loaded = 0;
    for (const char* w : {"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold",
                          "ExtraBold", "Black"}) {
        // addApplicationFont returns -1 on failure, so a file that cannot be loaded is skipped and
        // just lowers the count.
        if (QFontDatabase::addApplicationFont(
                QStringLiteral(":/fonts/Vazirmatn-%1.ttf").arg(QLatin1String(w))) >= 0)
            ++loaded;
    }
    // The family behind Vazirmatn: what Vazirmatn lacks is drawn by a font of the agent's own,
    // never by whatever the PC has.
    for (const char* s : {"Regular", "Bold"}) {
        if (QFontDatabase::addApplicationFont(
                QStringLiteral(":/fonts/%1-%2.ttf")
                    .arg(QLatin1String(kLatinFallbackFamily), QLatin1String(s))) >= 0)
            ++loaded;
    }
    iconFontId = QFontDatabase::addApplicationFont(QString::fromLatin1(kIconFontFile));
    if (iconFontId >= 0) ++loaded;
    QFont font(QString::fromLatin1(kAppFontFamily));
    // The order matters: Qt tries the families from first to last.
    font.setFamilies(
        {QString::fromLatin1(kAppFontFamily), QString::fromLatin1(kLatinFallbackFamily)});
    font.setWeight(QFont::Medium);
    QGuiApplication::setFont(font);
    return loaded;
}

QStringList iconFontFamilies() {
    return iconFontId >= 0 ? QFontDatabase::applicationFontFamilies(iconFontId) : QStringList();
}

}  // namespace quillarene
