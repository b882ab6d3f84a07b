#include "base/digits.h"

#include <QLocale>

namespace quillarene {

namespace {
constexpr char16_t kPersianZero = 0x06F0;
constexpr char16_t kArabicIndicZero = 0x0660;
}  // namespace

QString faDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') c = QChar(char16_t(kPersianZero + (u - u'0')));
    }
    return out;
}

QString faDigits(double value) {
    return faDigits(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

QString latinDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= kPersianZero && u <= kPersianZero + 9)
            c = QChar(char16_t(u'0' + (u - kPersianZero)));
        else if (u >= kArabicIndicZero && u <= kArabicIndicZero + 9)
            c = QChar(char16_t(u'0' + (u - kArabicIndicZero)));
    }
    return out;
}

}  // namespace quillarene
