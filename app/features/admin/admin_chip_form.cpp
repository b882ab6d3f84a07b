/*
 * Holds the controller QML sets, without owning it, and turns back into endAdminMode; with no
 * controller, back does nothing.
 */
#include "features/admin/admin_chip_form.h"

namespace quillarene {

void AdminChipForm::setController(AgentController* controller) {
    if (controller_ == controller) return;
    controller_ = controller;
    emit controllerChanged();
}

void AdminChipForm::back() {
    if (controller_) controller_->endAdminMode();
}

}  // namespace quillarene
