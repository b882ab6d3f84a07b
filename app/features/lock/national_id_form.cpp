/*
 * Carries a national ID to the controller and reports one busy state made of two: this form's own
 * request and the controller's. submit and cancel both do nothing without a controller or while
 * either is busy.
 */
#include "features/lock/national_id_form.h"

namespace quillarene {

NationalIdForm::NationalIdForm(QObject* parent) : QObject(parent) {}

void NationalIdForm::setController(AgentController* c) {
    if (c == controller_) return;
    // Otherwise the former controller would go on waking this form.
    disconnect(busyLink_);
    controller_ = c;
    if (c)
        busyLink_ = connect(c, &AgentController::busyChanged, this, &NationalIdForm::busyChanged);
    emit controllerChanged();
    emit busyChanged();
}

bool NationalIdForm::busy() const { return submitting_ || (controller_ && controller_->busy()); }

void NationalIdForm::submit(const QString& text) {
    if (!controller_ || busy()) return;
    setSubmitting(true);
    // The answer may outlive the form; the guarded pointer is null by then.
    QPointer<NationalIdForm> self(this);
    controller_->submitNationalId(text, [self](std::optional<QString>) {
        if (self) self->setSubmitting(false);
    });
}

void NationalIdForm::cancel() {
    if (!controller_ || busy()) return;
    controller_->cancelNationalId();
}

void NationalIdForm::setSubmitting(bool on) {
    if (on == submitting_) return;
    // QML hears of a change in the combined state, not in one half hidden by the other.
    const bool was = busy();
    submitting_ = on;
    if (busy() != was) emit busyChanged();
}

}  // namespace quillarene
