#include <gtest/gtest.h>
#include <QGuiApplication>

#include "support/test_display.h"
#include "ui/style/fonts.h"

// Rendered tests draw in a real window: they need a display (xvfb-run provides one).
int main(int argc, char** argv) {
    quillarene::test::takeTestDisplay();
    QGuiApplication app(argc, argv);
    quillarene::loadAppFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
