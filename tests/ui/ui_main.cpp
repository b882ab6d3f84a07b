#include <gtest/gtest.h>
#include <QGuiApplication>

#include "support/test_display.h"
#include "ui/style/fonts.h"

// Rendered tests draw in a real window: they need a display (xvfb-run provides one). They draw
// with the bundled fonts alone, as a cafe PC does: the machine's own fonts are not seen.
int main(int argc, char** argv) {
    quillarene::test::takeTestDisplay();
    qputenv("FONTCONFIG_FILE", QUILLARENE_UI_FONTS_CONF);
    QGuiApplication app(argc, argv);
    quillarene::loadAppFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
