#pragma once

#include <QString>

namespace quillarene {

// A text as searches compare it: trimmed, lower-cased, Arabic yeh and kaf as their Persian
// letters, zero-width non-joiners dropped, Persian and Arabic-Indic digits as Latin ones.
QString searchFold(const QString& text);

// True when the folded needle occurs in the folded haystack; an empty needle always does.
bool foldedContains(const QString& haystack, const QString& foldedNeedle);

}  // namespace quillarene
