#pragma once

#include <QString>

namespace quillarene {

inline constexpr const char* kAppFontFamily = "Vazirmatn";

// Registers the bundled Vazirmatn weights (100-900) and makes weight 500 the default font.
// Returns the number of font files registered.
int loadAppFonts();

}  // namespace quillarene
