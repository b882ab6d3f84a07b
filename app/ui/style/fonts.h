#pragma once

#include <QString>
#include <QStringList>

namespace quillarene {

inline constexpr const char* kAppFontFamily = "Vazirmatn";
// The family behind it, for what Vazirmatn has no glyph of (the bidi isolates, arrows).
inline constexpr const char* kLatinFallbackFamily = "VazirmatnLatin";

// Registers the bundled Vazirmatn weights (100-900), the VazirmatnLatin fallback (regular and
// bold) and the icon font, and makes weight 500 the default font. Returns the number of font
// files registered.
int loadAppFonts();

// The families the registered icon font file brought (empty before loadAppFonts or when the
// file could not be read).
QStringList iconFontFamilies();

}  // namespace quillarene
