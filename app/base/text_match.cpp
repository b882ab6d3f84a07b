#include "base/text_match.h"

#include <algorithm>

namespace quillarene {

QRegularExpression anchoredRegex(const char* pattern, QRegularExpression::PatternOptions options) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)),
                              options);
}

bool isAsciiDigits(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

bool isSignedDecimal(QStringView text) {
    if (text.startsWith(u'+') || text.startsWith(u'-')) text = text.mid(1);
    return isAsciiDigits(text);
}

std::optional<qint64> decimalValue(QStringView text, int maxDigits) {
    if (text.size() > std::min(maxDigits, 18) || !isAsciiDigits(text)) return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) value = value * 10 + (c.unicode() - u'0');
    return value;
}

}  // namespace quillarene
