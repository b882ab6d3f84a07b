#include <gtest/gtest.h>
#include <QGuiApplication>

#include "main.h"
#include "support/test_display.h"
#include "ui/style/fonts.h"

// The trailer tests draw real frames in a window: they need a display (xvfb-run provides one).
// The heap is tuned as the agent tunes it, so memory figures are the agent's.
int main(int argc, char** argv) {
    quillarene::tuneHeapForPictures();
    quillarene::test::takeTestDisplay();
    QGuiApplication app(argc, argv);
    quillarene::loadAppFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
