/*
 * Keeps the top-up form's choices and derives the texts of each step from them and from the
 * controller's top-up status. Submitting checks the amount and passes it with the method to the
 * controller, whose topupChanged signal comes back as statusChanged. The status is not copied
 * here: each getter reads it anew through status(), and topupViewOf works out the view from it.
 * The form itself holds only the method, the preset, the typed digits and the error.
 */
#include "features/topup/topup_form.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

#include "base/digits.h"
#include "core/areas/agent_view.h"
#include "features/topup/topup_texts.h"
#include "ui/text/text_format.h"

namespace quillarene {

namespace {

constexpr qint64 kMinAmount = 10000;
constexpr qint64 kMaxAmount = 2000000;
constexpr qint64 kStep = 50;
const int kPresets[] = {50000, 100000, 200000, 500000};

// These keys must match the ones methods() offers, or setMethod ignores the choice. A new key also
// needs its branch in submitLabel, submitIcon and explanation, which otherwise give the online
// variant.
bool isMethod(const QString& m) {
    return m == QLatin1String("online") || m == QLatin1String("card") ||
           m == QLatin1String("cashier");
}

void toClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace

QString topupViewName(TopupView view) {
    switch (view) {
        case TopupView::form:
            return QStringLiteral("form");
        case TopupView::card:
            return QStringLiteral("card");
        case TopupView::qr:
            return QStringLiteral("qr");
        case TopupView::waiting:
            return QStringLiteral("waiting");
        case TopupView::done:
            return QStringLiteral("done");
        case TopupView::failed:
            return QStringLiteral("failed");
    }
    return {};
}

// The order decides: "done" is taken out first, so a status that is terminal at the next test
// counts as failed. The card and QR views also need their data; "waiting-payment" with an empty
// url, for example, gives the waiting view until the url arrives.
TopupView topupViewOf(const std::optional<TopupStatus>& status) {
    if (!status) return TopupView::form;
    const QString& stage = status->stage;
    if (stage == QLatin1String("done")) return TopupView::done;
    if (status->isTerminal()) return TopupView::failed;
    if (stage == QLatin1String("waiting-transfer") && status->card && status->ex)
        return TopupView::card;
    if (stage == QLatin1String("waiting-payment") && status->url && !status->url->isEmpty())
        return TopupView::qr;
    return TopupView::waiting;
}

// Typed text wins over the preset: with preset 50000, blank text gives 50000 and "75000" gives
// 75000. Text that is no number, or overflows, gives 0, which topupAmountError refuses because it
// is below the minimum.
qint64 topupAmountOf(const QString& custom, qint64 preset) {
    const QString text = custom.trimmed();
    if (text.isEmpty()) return preset;
    bool ok = false;
    const qint64 amount = text.toLongLong(&ok);
    return ok ? amount : 0;
}

// Returns no value for a valid amount. Both limits are included and the amount must be a multiple
// of kStep: 10000 and 10050 pass, 10020 leaves a remainder of 20 and gets the range message.
std::optional<QString> topupAmountError(qint64 amount) {
    if (amount >= kMinAmount && amount <= kMaxAmount && amount % kStep == 0) return std::nullopt;
    return texts::topupRangeStart + formatToman(kMinAmount) + texts::topupRangeAnd +
           formatToman(kMaxAmount) + texts::topupRangeEnd;
}

// Splits from the left in fours, and the last group may be shorter: "1234567890" becomes "1234
// 5678 90" before faDigits converts it. Empty input gives no groups.
QString cardGroups(const QString& digits) {
    QStringList groups;
    for (qsizetype i = 0; i < digits.size(); i += 4) groups << digits.mid(i, 4);
    return faDigits(groups.join(QLatin1Char(' ')));
}

// A blank part is left out together with its label, so the joiner appears only when both are
// present. Trimming serves the test alone; the text is shown as stored.
QString cardOwnerLine(const CardInfo& card) {
    QStringList parts;
    if (!card.h.trimmed().isEmpty()) parts << texts::topupHolder + card.h;
    if (!card.b.trimmed().isEmpty()) parts << texts::topupBank + card.b;
    return parts.join(texts::topupOwnerJoin);
}

TopupForm::TopupForm(QObject* parent) : QObject(parent) {}

void TopupForm::setController(AgentController* controller) {
    if (controller == controller_) return;
    // The old controller is cut off first, or its signals would keep refreshing a form that now
    // reads from another one. A null controller is accepted and leaves the getters with empty
    // status and balance.
    if (controller_) disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_) {
        connect(controller_, &AgentController::topupChanged, this, &TopupForm::statusChanged);
        connect(controller_, &AgentController::timeChanged, this, &TopupForm::balanceChanged);
        connect(controller_, &AgentController::viewChanged, this, &TopupForm::followView);
    }
    emit controllerChanged();
    emit balanceChanged();
    emit statusChanged();
}

void TopupForm::followView() {
    // A dialog of the home screen must not outlive it: a session start, the lock or admin
    // mode would otherwise leave it over the next screen.
    if (controller_ && controller_->view() != AgentView::Home) emit closeRequested();
}

void TopupForm::setMethod(const QString& method) {
    // An unknown key is ignored and the previous method stays.
    if (method == method_ || !isMethod(method)) return;
    method_ = method;
    emit formChanged();
}

void TopupForm::setCustomAmount(const QString& text) {
    QString digits;
    // Keeps ASCII digits up to kMaxDigits and drops the rest, so "12a3" becomes "123"; digits of
    // other scripts are dropped too.
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < kMaxDigits)
            digits += c;
    const bool changed = digits != custom_ || error_.has_value();
    custom_ = digits;
    error_.reset();
    // Also when the filter dropped something, so the field shows what the form holds.
    if (changed || digits != text) emit formChanged();
}

void TopupForm::choosePreset(int amount) {
    preset_ = amount;
    // Typed digits would win over the preset in topupAmountOf, so they have to go for the choice
    // to count.
    custom_.clear();
    error_.reset();
    emit formChanged();
}

void TopupForm::setError(std::optional<QString> error) {
    if (error == error_) return;
    // The count rises when a different message is set, not when the error is cleared or the same
    // one is set again.
    if (error) ++errorCount_;
    error_ = std::move(error);
    emit formChanged();
}

void TopupForm::submit() {
    // Only the form view may submit, so a second press does nothing once the controller holds a
    // top-up status.
    if (!controller_ || topupViewOf(status()) != TopupView::form) return;
    const qint64 amount = topupAmountOf(custom_, preset_);
    if (std::optional<QString> e = topupAmountError(amount)) return setError(e);
    setError(std::nullopt);
    controller_->requestTopup(amount, method_);
}

void TopupForm::cancel() {
    if (controller_) controller_->cancelTopup();
}

// The view returns to the form once the controller's status is empty; the typed amount and method
// stay as they were. finish makes the same call but also asks the dialog to close.
void TopupForm::retry() {
    if (controller_) controller_->dismissTopup();
}

void TopupForm::finish() {
    if (controller_) controller_->dismissTopup();
    emit closeRequested();
}

void TopupForm::copyAmount() const {
    const std::optional<TopupStatus>& s = status();
    // Copies bare digits, without the formatting that exactText adds for display.
    if (s && s->ex) toClipboard(QString::number(*s->ex));
}

void TopupForm::copyCard() const {
    const std::optional<TopupStatus>& s = status();
    // Copied as stored, without the spaces and digit conversion of cardText.
    if (s && s->card) toClipboard(s->card->n);
}

QString TopupForm::submitLabel() const {
    if (method_ == QLatin1String("card")) return texts::topupSubmitCard;
    if (method_ == QLatin1String("cashier")) return texts::topupSubmitCashier;
    return texts::topupSubmitOnline;
}

QString TopupForm::submitIcon() const {
    if (method_ == QLatin1String("card")) return QStringLiteral("credit_card");
    if (method_ == QLatin1String("cashier")) return QStringLiteral("send");
    return QStringLiteral("qr_code_2");
}

QString TopupForm::explanation() const {
    if (method_ == QLatin1String("card")) return texts::topupExplainCard;
    if (method_ == QLatin1String("cashier")) return texts::topupExplainCashier;
    return texts::topupExplainOnline;
}

QVariantList TopupForm::presets() const {
    QVariantList out;
    for (int p : kPresets) out << QVariant(p);
    return out;
}

QVariantList TopupForm::methods() const {
    const auto method = [](const char* key, const char* icon, const QString& title,
                           const QString& subtitle) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("subtitle"), subtitle}};
    };
    return {method("online", "qr_code_2", texts::topupViaOnline, texts::topupViaOnlineHint),
            method("card", "credit_card", texts::topupViaCard, texts::topupViaCardHint),
            method("cashier", "point_of_sale", texts::topupViaCashier, texts::topupViaCashierHint)};
}

QString TopupForm::balanceText() const {
    // An unknown balance gives an empty text, while a balance of zero is still shown as an amount.
    const std::optional<qint64> balance = controller_ ? controller_->balance() : std::nullopt;
    return balance ? texts::topupBalance + formatToman(*balance) : QString();
}

const std::optional<TopupStatus>& TopupForm::status() const {
    // The result is a reference, so the empty status must outlive the call; a plain local would be
    // gone on return.
    static const std::optional<TopupStatus> kNone;
    return controller_ ? controller_->topup() : kNone;
}

QString TopupForm::stage() const {
    const std::optional<TopupStatus>& s = status();
    return s ? s->stage : QString();
}

QString TopupForm::label() const {
    const std::optional<TopupStatus>& s = status();
    return s ? s->label : QString();
}

QString TopupForm::amountText() const {
    const std::optional<TopupStatus>& s = status();
    return s ? formatToman(s->amount) : QString();
}

bool TopupForm::cancellable() const {
    const std::optional<TopupStatus>& s = status();
    // A pending top-up can be cancelled except in the "confirming" stage.
    return s && s->isPending() && s->stage != QLatin1String("confirming");
}

QString TopupForm::payUrl() const {
    const std::optional<TopupStatus>& s = status();
    return s ? s->urlText() : QString();
}

QString TopupForm::payLine() const {
    return texts::topupQrStart + amountText() + texts::topupQrEnd;
}

QString TopupForm::exactText() const {
    const std::optional<TopupStatus>& s = status();
    return s && s->ex ? formatToman(*s->ex) : QString();
}

QString TopupForm::cardText() const {
    const std::optional<TopupStatus>& s = status();
    return s && s->card ? cardGroups(s->card->n) : QString();
}

QString TopupForm::ownerLine() const {
    const std::optional<TopupStatus>& s = status();
    return s && s->card ? cardOwnerLine(*s->card) : QString();
}

}  // namespace quillarene
