/*
 * Runs the admin login in two steps: submit marks the form busy and starts a short timer, then
 * check asks the controller and applies its answer. Opening, closing and submitting each raise
 * attempt_, and the timer and the answer carry the number they began with, so late ones are
 * dropped. The controller is held by a guarded pointer and may be absent or go away.
 */
#include "features/admin/admin_dialog_form.h"

#include <QTimer>

#include "features/session/chip_texts.h"

namespace quillarene {

AdminDialogForm::AdminDialogForm(QObject* parent) : QObject(parent) {}

void AdminDialogForm::setController(AgentController* controller) {
    if (controller_ == controller) return;
    // Otherwise the former controller's signals would still reach this form, and a view change
    // there could close the dialog.
    if (controller_) disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    if (controller_) {
        connect(controller_, &AgentController::configChanged, this,
                &AdminDialogForm::hasRecordChanged);
        connect(controller_, &AgentController::viewChanged, this, &AdminDialogForm::viewMoved);
    }
    emit controllerChanged();
    // hasRecord and hint are read from the controller, so a new one can change both.
    emit hasRecordChanged();
}

void AdminDialogForm::setUser(const QString& user) {
    if (user_ == user) return;
    user_ = user;
    emit userChanged();
}

void AdminDialogForm::setPassword(const QString& password) {
    if (password_ == password) return;
    password_ = password;
    emit passwordChanged();
}

void AdminDialogForm::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged();
}

void AdminDialogForm::setError(const QString& error) {
    if (error_ == error) return;
    error_ = error;
    emit errorChanged();
}

bool AdminDialogForm::hasRecord() const { return controller_ && controller_->hasAdminPassword(); }
QString AdminDialogForm::hint() const {
    return hasRecord() ? texts::adminHint : texts::adminHintNoRecord;
}

void AdminDialogForm::opened() {
    ++attempt_;
    open_ = true;
    // -1 stands for no controller.
    openView_ = controller_ ? controller_->viewIndex() : -1;
    setUser(QString());
    setPassword(QString());
    setError(QString());
    setBusy(false);
}

void AdminDialogForm::closed() {
    ++attempt_;
    open_ = false;
    setBusy(false);
}

// The dialog belongs to the lock or home screen it was opened over: when the view moves (the
// hub's admin command, a session starting or ending, pairing lost), that screen is gone.
void AdminDialogForm::viewMoved() {
    if (open_ && controller_ && controller_->viewIndex() != openView_) emit closeRequested();
}

void AdminDialogForm::submit() {
    // busy_ is set before the timer starts, so a second press during the pause ends here too.
    if (busy_ || !open_ || !controller_ || !hasRecord()) return;
    setBusy(true);
    setError(QString());
    // If opening made the count 1, this attempt is 2 and closing makes it 3: the answer for 2 then
    // no longer matches.
    const int attempt = ++attempt_;
    QTimer::singleShot(kPaintPauseMs, this, [this, attempt] { check(attempt); });
}

void AdminDialogForm::check(int attempt) {
    if (attempt != attempt_ || !controller_) return;
    // The answer may come after the form is destroyed, so the callback tests this pointer before
    // it touches a member.
    QPointer<AdminDialogForm> self(this);
    controller_->adminLogin(user_, password_, [self, attempt](std::optional<QString> error) {
        if (!self || attempt != self->attempt_) return;
        if (!error) {
            self->setBusy(false);
            emit self->closeRequested();
            return;
        }
        self->setError(*error);
        // A refused login keeps the user name and empties only the password for the next try.
        self->setPassword(QString());
        self->setBusy(false);
    });
}

}  // namespace quillarene
