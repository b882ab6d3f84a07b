// How searches compare texts: Arabic and Persian letter forms, the zero-width non-joiner,
// digits of three scripts, case and blanks.
#include <gtest/gtest.h>

#include "base/search_fold.h"

namespace quillarene {
namespace {

TEST(SearchFold, LetterFormsDigitsAndJoinersFoldTogether) {
    struct Case {
        const char* haystack;
        const char* needle;
        bool found;
    };
    const Case cases[] = {
        {"بازی‌ها", "بازيها", true},  // Arabic yeh, no joiner
        {"كتاب", "کتاب", true},               // Arabic kaf
        {"کتاب", "كتاب", true},
        {"FIFA 23", "fifa ۲۳", true},  // Persian digits
        {"FIFA 23", "fifa ٢٣", true},  // Arabic-Indic digits
        {"فیفا ۲۳", "23", true},
        {"Counter-Strike", "  strike  ", true},
        {"Dota 2", "dota 3", false},
        {"می‌شود", "میشود", true},
        {"anything", "   ", true},  // blanks only: no query
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            foldedContains(QString::fromUtf8(c.haystack), searchFold(QString::fromUtf8(c.needle))),
            c.found)
            << c.haystack << " / " << c.needle;
}

TEST(SearchFold, FoldedTextIsTrimmedAndLowerCased) {
    EXPECT_EQ(searchFold(QStringLiteral("  HeLLo\u200C ")), "hello");
    EXPECT_EQ(searchFold(QStringLiteral("\u06F1\u06F2\u0663")), "123");
    EXPECT_EQ(searchFold(QStringLiteral("\u064A\u0643")), QStringLiteral("\u06CC\u06A9"));
}

}  // namespace
}  // namespace quillarene
