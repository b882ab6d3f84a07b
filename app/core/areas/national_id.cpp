/*
 * Turns typed digits into Latin ones and checks a ten-digit number by its weighted sum; the check
 * accepts Latin digits only, so other digits must be converted first.
 */
#include "core/areas/national_id.h"

#include <QList>

namespace quillarene {

QString keepLatinDigits(const QString& text) {
    QString digits;
    // Code points, so a surrogate pair is one character that is simply dropped.
    for (const char32_t c : text.toUcs4()) {
        if (c >= U'0' && c <= U'9')
            digits += QChar(c);
        else if (c >= 0x06F0 && c <= 0x06F9)
            digits += QChar(u'0' + (c - 0x06F0));
        else if (c >= 0x0660 && c <= 0x0669)
            digits += QChar(u'0' + (c - 0x0660));
    }
    return digits;
}

bool isValidNationalId(const QString& text) {
    if (text.size() != 10) return false;
    int d[10];
    for (int i = 0; i < 10; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9') return false;
        d[i] = c.unicode() - u'0';
    }
    bool repeated = true;
    // A repeated digit passes the sum below: ten ones give 54, remainder 10, check digit 1.
    for (int i = 1; i < 10; ++i) repeated = repeated && d[i] == d[0];
    if (repeated) return false;
    int sum = 0;
    for (int i = 0; i < 9; ++i) sum += d[i] * (10 - i);
    // For 0123456789 the sum is 156, r is 2 and the check digit 11 - 2 = 9.
    const int r = sum % 11;
    return d[9] == (r < 2 ? r : 11 - r);
}

}  // namespace quillarene
