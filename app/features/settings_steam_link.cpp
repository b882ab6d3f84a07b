// The Steam card over the controller's Steam session.
#include "features/settings_form.h"

namespace quillarene {

SteamCardLink steamCardLinkOf(AgentController& controller) {
    Q_UNUSED(controller);
    // The controller holds no Steam session yet: the card shows a PC without Steam.
    return {};
}

}  // namespace quillarene
