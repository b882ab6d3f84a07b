#include "base/search_fold.h"

namespace quillarene {

QString searchFold(const QString& text) {
    const QString lower = text.trimmed().toLower();
    QString out;
    out.reserve(lower.size());
    for (QChar c : lower) {
        const char16_t u = c.unicode();
        if (u == 0x200C) continue;  // zero-width non-joiner
        if (u == 0x064A) {          // Arabic yeh
            out += QChar(0x06CC);
        } else if (u == 0x0643) {  // Arabic kaf
            out += QChar(0x06A9);
        } else if (u >= 0x06F0 && u <= 0x06F9) {  // Persian digits
            out += QChar(u'0' + (u - 0x06F0));
        } else if (u >= 0x0660 && u <= 0x0669) {  // Arabic-Indic digits
            out += QChar(u'0' + (u - 0x0660));
        } else {
            out += c;
        }
    }
    return out;
}

bool foldedContains(const QString& haystack, const QString& foldedNeedle) {
    if (foldedNeedle.isEmpty()) return true;
    return searchFold(haystack).contains(foldedNeedle);
}

}  // namespace quillarene
