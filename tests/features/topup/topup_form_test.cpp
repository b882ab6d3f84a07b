// The top-up form's own rules: amounts, the chips, the view of a status, the card lines.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>

#include "features/topup/topup_form.h"
#include "ui/text/text_format.h"

namespace quillarene {
namespace {

// Runs the JSON through TopupStatus::fromJson, so each case also has to pass the reader. It uses
// EXPECT because gtest's ASSERT returns without a value and cannot stand in a function that
// returns one. Refused JSON is reported with its text and replaced by a default status, and the
// caller's loop goes on.
TopupStatus statusOf(const char* json) {
    const auto status = TopupStatus::fromJson(QJsonDocument::fromJson(json).object());
    EXPECT_TRUE(status) << json;
    return status.value_or(TopupStatus{});
}

TEST(TopupFormRules, TheViewFollowsTheStageAndItsDetails) {
    struct Case {
        const char* json;
        TopupView view;
    };
    // The rows that follow a card or qr row keep its stage and take away or spoil one detail, so a
    // wrong view points at that detail. Rejected, failed, expired and cancelled are four stages
    // that share one failed view.
    const Case cases[] = {
        {R"({"id":"t","stage":"waiting-transfer","amount":50000,"via":"card","ex":50037,
             "card":{"n":"6037991234567890"}})",
         TopupView::card},
        // Without its card or its exact amount the transfer waits plainly.
        {R"({"id":"t","stage":"waiting-transfer","amount":50000,"via":"card","ex":50037})",
         TopupView::waiting},
        {R"({"id":"t","stage":"waiting-transfer","amount":50000,"via":"card",
             "card":{"n":"6037991234567890"}})",
         TopupView::waiting},
        {R"({"id":"t","stage":"waiting-payment","amount":50000,"via":"online",
             "url":"https://pay.example/p/1"})",
         TopupView::qr},
        {R"({"id":"t","stage":"waiting-payment","amount":50000,"via":"online"})",
         TopupView::waiting},
        // A payment page that is not https is dropped by the reader: no QR of it.
        {R"({"id":"t","stage":"waiting-payment","amount":50000,"via":"online",
             "url":"http://pay.example/p/1"})",
         TopupView::waiting},
        {R"({"id":"t","stage":"waiting-cashier","amount":50000,"via":"cashier"})",
         TopupView::waiting},
        {R"({"id":"t","stage":"confirming","amount":50000,"via":"cashier"})", TopupView::waiting},
        {R"({"id":"t","stage":"done","amount":50000,"via":"cashier"})", TopupView::done},
        {R"({"id":"t","stage":"rejected","amount":50000,"via":"cashier"})", TopupView::failed},
        {R"({"id":"t","stage":"failed","amount":50000,"via":"cashier"})", TopupView::failed},
        {R"({"id":"t","stage":"expired","amount":50000,"via":"online"})", TopupView::failed},
        {R"({"id":"t","stage":"cancelled","amount":50000,"via":"card"})", TopupView::failed},
    };
    for (const Case& c : cases) EXPECT_EQ(topupViewOf(statusOf(c.json)), c.view) << c.json;
    // Having no status is a case of its own: it gives the form, which none of the rows above
    // expects.
    EXPECT_EQ(topupViewOf(std::nullopt), TopupView::form);
    EXPECT_EQ(topupViewName(TopupView::qr), "qr");
    EXPECT_EQ(topupViewName(TopupView::form), "form");
}

TEST(TopupFormRules, AmountsBetweenTheLimitsInStepsOfFiftyPass) {
    struct Case {
        const char* custom;
        qint64 amount;
        bool ok;
    };
    // Both limits, 10000 and 2000000, are themselves allowed. 9950 and 2000050 are multiples of 50
    // that miss the range by one step, while 10025 lies in range but 25 off the step. Text that is
    // no number, such as 12a, becomes 0 and fails the lower limit; it does not fall back to the
    // preset as blank text does.
    const Case cases[] = {
        {"", 100000, true},  // the preset
        {"  ", 100000, true},       {"5000", 5000, false},       {"9950", 9950, false},
        {"10000", 10000, true},     {"10025", 10025, false},     {"10050", 10050, true},
        {"2000000", 2000000, true}, {"2000050", 2000050, false}, {"00010000", 10000, true},
        {"12a", 0, false},
    };
    for (const Case& c : cases) {
        const qint64 amount = topupAmountOf(QString::fromUtf8(c.custom), 100000);
        EXPECT_EQ(amount, c.amount) << c.custom;
        // An empty optional means the amount is accepted, hence the negation.
        EXPECT_EQ(!topupAmountError(amount), c.ok) << c.custom;
    }
    // The limits go through formatToman so the expected message follows the formatter's own digits
    // and grouping. If no error came back, value_or would give an empty text and the comparison
    // would fail.
    EXPECT_EQ(
        topupAmountError(0).value_or(QString()),
        "مبلغ باید بین " + formatToman(10000) + " و " + formatToman(2000000) + " و مضرب ۵۰ باشد");
}

TEST(TopupFormRules, TheCardReadsInFourGroupsOfPersianDigitsWithItsOwnerLine) {
    EXPECT_EQ(cardGroups("6037991234567890"), "۶۰۳۷ ۹۹۱۲ ۳۴۵۶ ۷۸۹۰");
    struct Case {
        const char* holder;
        const char* bank;
        const char* line;
    };
    // The dot separates two present parts, so a missing holder or bank takes the separator with
    // it. A holder made of blanks counts as missing.
    const Case cases[] = {
        {"علی رضایی", "ملت", "به نام علی رضایی · بانک ملت"},
        {"", "ملت", "بانک ملت"},
        {"علی رضایی", "", "به نام علی رضایی"},
        {"", "", ""},
        {"  ", "", ""},
    };
    for (const Case& c : cases) {
        // Filled by position: number, holder, bank. Swapping the last two would still compile.
        const CardInfo card{"6037991234567890", QString::fromUtf8(c.holder),
                            QString::fromUtf8(c.bank)};
        EXPECT_EQ(cardOwnerLine(card), QString::fromUtf8(c.line)) << c.holder << "|" << c.bank;
    }
}

TEST(TopupFormRules, TheCustomFieldTakesAtMostEightLatinDigitsAndDeselectsTheChips) {
    TopupForm form;
    EXPECT_EQ(form.method(), "online");
    EXPECT_EQ(form.selectedPreset(), 100000);
    // The active chip equals the selected preset while the custom text is empty, and is 0 once
    // that text holds digits.
    EXPECT_EQ(form.activeChip(), 100000);
    QSignalSpy changed(&form, &TopupForm::formChanged);

    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"12000", "12000"}, {"۱۲۰۰۰", ""},  // Persian digits are refused here
        {"12a3", "123"},    {"123456789", "12345678"},
        {" 5 ", "5"},
    };
    // One form goes through all rows, so each edit replaces what the row before left. Unwanted
    // characters are dropped and the rest is cut to eight: 12a3 keeps 123, and 123456789 loses its
    // 9.
    for (const Case& c : cases) {
        form.setCustomAmount(QString::fromUtf8(c.typed));
        EXPECT_EQ(form.customAmount(), QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(form.activeChip(), form.customAmount().isEmpty() ? 100000 : 0) << c.typed;
    }
    // Each row keeps a text different from the one before, so five rows change the field five
    // times; the check asks for at least four signals.
    EXPECT_GE(changed.count(), int(std::size(cases)) - 1);

    form.choosePreset(200000);
    EXPECT_EQ(form.customAmount(), "");
    EXPECT_EQ(form.activeChip(), 200000);
    // Typing and then clearing returns to the last chosen preset, 200000, and not to the initial
    // 100000.
    form.setCustomAmount("7");
    form.setCustomAmount("");
    EXPECT_EQ(form.activeChip(), 200000);
}

TEST(TopupFormRules, TheMethodChoosesTheButtonAndTheExplanation) {
    TopupForm form;
    struct Case {
        const char* method;
        const char* kept;
        const char* icon;
    };
    // The order matters: card comes first because it differs from the initial online, so the
    // refused bitcoin can be seen to leave an earlier choice in place.
    const Case cases[] = {
        {"card", "card", "credit_card"},
        {"bitcoin", "card", "credit_card"},  // not a method: the choice stays
        {"cashier", "cashier", "send"},
        {"online", "online", "qr_code_2"},
    };
    QStringList explanations;
    QStringList labels;
    for (const Case& c : cases) {
        form.setMethod(QString::fromLatin1(c.method));
        EXPECT_EQ(form.method(), c.kept);
        EXPECT_EQ(form.submitIcon(), c.icon);
        explanations << form.explanation();
        labels << form.submitLabel();
    }
    EXPECT_EQ(labels, (QStringList{"نمایش شمارهٔ کارت", "نمایش شمارهٔ کارت",
                                   "ارسال درخواست به صندوقدار", "ساخت QR پرداخت"}));
    EXPECT_TRUE(explanations[0].contains("کارت\u200cبه\u200cکارت"));
    EXPECT_TRUE(explanations[2].startsWith("درخواست شما برای صندوقدار"));
    EXPECT_TRUE(explanations[3].contains("می\u200cماند"));
    // No controller: nothing to ask, and no message either.
    form.submit();
    EXPECT_EQ(form.error(), "");
}

}  // namespace
}  // namespace quillarene
