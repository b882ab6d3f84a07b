#pragma once

#include <QChar>
#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <optional>

namespace quillarene {

// A pattern that has to match the whole text (no "^...$": "$" also matches before a final
// newline).
QRegularExpression anchoredRegex(const char* pattern,
                                 QRegularExpression::PatternOptions options = {});

// True when re, made by anchoredRegex, matches all of text.
inline bool fullMatch(const QRegularExpression& re, const QString& text) {
    return re.match(text).hasMatch();
}

inline bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

inline bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// One or more ASCII digits and nothing else.
bool isAsciiDigits(QStringView text);

// An optional "+" or "-" followed by one or more ASCII digits.
bool isSignedDecimal(QStringView text);

// The value of 1 to maxDigits ASCII digits (no sign, no blanks); nothing otherwise. maxDigits
// is at most 18, so the value always fits.
std::optional<qint64> decimalValue(QStringView text, int maxDigits = 18);

// "X:" at the start, X an ASCII letter.
inline bool hasDriveLetter(QStringView path) {
    return path.size() >= 2 && isAsciiLetter(path.at(0)) && path.at(1) == u':';
}

// "X:\" at the start, X an ASCII letter.
inline bool startsWithDriveRoot(QStringView path) {
    return path.size() >= 3 && hasDriveLetter(path) && path.at(2) == u'\\';
}

}  // namespace quillarene
