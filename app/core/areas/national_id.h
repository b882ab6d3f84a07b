#pragma once

#include <QString>

namespace quillarene {

// The digits of text in their order, Persian (U+06F0..U+06F9) and Arabic-Indic (U+0660..U+0669)
// digits turned into Latin ones; every other character is dropped.
QString keepLatinDigits(const QString& text);

// True for exactly ten Latin digits, not one digit repeated, whose last digit is the check digit.
bool isValidNationalId(const QString& text);

}  // namespace quillarene
