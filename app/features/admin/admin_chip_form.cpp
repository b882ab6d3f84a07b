#include "features/admin/admin_chip_form.h"

#include "features/session/chip_texts.h"

namespace quillarene {

void AdminChipForm::setController(AgentController* controller) {
    if (controller_ == controller) return;
    controller_ = controller;
    emit controllerChanged();
}

QString AdminChipForm::title() const { return texts::adminChipTitle; }
QString AdminChipForm::backLabel() const { return texts::adminChipReturn; }

void AdminChipForm::back() {
    if (controller_) controller_->endAdminMode();
}

}  // namespace quillarene
