#include "core/areas/national_id.h"

#include <gtest/gtest.h>

namespace quillarene {

TEST(NationalId, KeepLatinDigitsTurnsEveryDigitLatin) {
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("۰۱۲۳۴۵۶۷۸۹"), "0123456789"},
        {QStringLiteral("٠١٢٣٤٥٦٧٨٩"), "0123456789"},
        {QStringLiteral("0123456789"), "0123456789"},
        {QStringLiteral(" ۰۰۱-۲۳ab٤5 "), "0012345"},
        {QStringLiteral("کد ملی"), ""},
        {QString::fromUcs4(U"1\U0001D7CE2"), "12"},  // a mathematical digit is not kept
        {QString(), ""},
    };
    for (const auto& [text, digits] : rows) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(keepLatinDigits(text), digits);
    }
}

TEST(NationalId, IsValidNationalIdChecksLengthRepeatsAndCheckDigit) {
    const std::pair<const char*, bool> rows[] = {
        {"0012345679", true},    // s = 0+0+8+14+18+20+20+18+14 = 112, r = 2, check 9
        {"0012345678", false},   // wrong check digit
        {"1234567891", true},    // s = 210, r = 1, check 1
        {"0000000001", false},   // s = 0, r = 0, check 0
        {"0000000000", false},   // check digit fits, but one digit repeated
        {"1111111111", false},   // s = 54, r = 10, check 1 fits, but repeated
        {"001234567", false},    // nine digits
        {"00123456790", false},  // eleven digits
        {"00123 45679", false}, {"001234567a", false}, {"", false},
    };
    for (const auto& [text, valid] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isValidNationalId(QString::fromLatin1(text)), valid);
    }
    // Persian digits are not Latin digits until keepLatinDigits turns them.
    EXPECT_FALSE(isValidNationalId(QStringLiteral("۰۰۱۲۳۴۵۶۷۹")));
    EXPECT_TRUE(isValidNationalId(keepLatinDigits(QStringLiteral("۰۰۱۲۳۴۵۶۷۹"))));
}

}  // namespace quillarene
