/*
 * Derives what the session chip shows from the controller's session data and tells QML when it
 * changes. Controller signals lead to refresh, which builds a new ChipView, compares it with the
 * stored one and emits changed just for a real difference. The end-of-session question is a
 * separate flag: askEnd raises it and answerEnd lowers it, logging out on a yes.
 */
#include "features/session/session_chip_form.h"

#include <QStringList>

#include "features/session/chip_texts.h"
#include "ui/text/text_format.h"

namespace quillarene {

ChipView ChipView::of(std::optional<qint64> remaining, qint64 played, std::optional<qint64> balance,
                      const QString& customer) {
    ChipView v;
    // Limits are inclusive: 60 seconds left is critical, 61 to 300 is warning, 301 is normal.
    // Without a time limit the status stays normal.
    v.status = !remaining          ? QStringLiteral("normal")
               : *remaining <= 60  ? QStringLiteral("critical")
               : *remaining <= 300 ? QStringLiteral("warning")
                                   : QStringLiteral("normal");
    v.countingUp = !remaining;
    v.shownSeconds = remaining.value_or(played);
    const QString name = customer.trimmed();
    QStringList parts;
    if (!name.isEmpty()) parts << name;
    if (balance) parts << texts::chipCreditPrefix + formatToman(*balance);
    // The play-time label appears just for a session with neither a limit nor a customer name, and
    // follows the credit if there is one.
    if (!remaining && name.isEmpty()) parts << texts::chipPlayTime;
    v.info = parts.join(texts::chipInfoSeparator);
    v.canEnd = balance.has_value();
    return v;
}

SessionChipForm::SessionChipForm(QObject* parent)
    : QObject(parent), view_(ChipView::of(std::nullopt, 0, std::nullopt, QString())) {}

void SessionChipForm::setController(AgentController* controller) {
    if (controller_ == controller) return;
    // Drops the old controller's signals, or it would go on refreshing this chip.
    if (controller_) disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_) {
        // The clock notifies once a second while a session runs; the rest when they move.
        for (auto signal : {&AgentController::timeChanged, &AgentController::customerChanged,
                            &AgentController::viewChanged})
            connect(controller_, signal, this, &SessionChipForm::refresh);
    }
    emit controllerChanged();
    refresh();
}

void SessionChipForm::refresh() {
    ChipView next =
        controller_ ? ChipView::of(controller_->remainingSeconds(), controller_->playedSeconds(),
                                   controller_->balance(), controller_->customerName())
                    : ChipView::of(std::nullopt, 0, std::nullopt, QString());
    // An account session that lost its balance has nothing left to end.
    if (!next.canEnd) setConfirming(false);
    // The clock signal arrives each second, so equal views are filtered out here; the question was
    // already withdrawn above.
    if (next == view_) return;
    view_ = std::move(next);
    emit changed();
}

QString SessionChipForm::info() const { return view_.info; }

QString SessionChipForm::timeText() const { return formatHms(view_.shownSeconds); }

QString SessionChipForm::markIcon() const {
    return view_.countingUp ? QStringLiteral("timer") : QStringLiteral("hourglass_empty");
}

void SessionChipForm::setConfirming(bool on) {
    if (confirming_ == on) return;
    confirming_ = on;
    emit confirmingChanged();
}

void SessionChipForm::askEnd() {
    if (view_.canEnd) setConfirming(true);
}

void SessionChipForm::answerEnd(bool yes) {
    // The question closes before logout, so it is gone whatever the controller does next.
    setConfirming(false);
    if (yes && controller_) controller_->logout();
}

void SessionChipForm::goHome() {
    if (controller_) controller_->goHome();
}

}  // namespace quillarene
