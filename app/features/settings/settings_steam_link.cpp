// The Steam card over the controller's Steam session.
#include <QPointer>

#include "core/steam/steam_session.h"
#include "features/settings/settings_form.h"

namespace quillarene {

SteamCardLink steamCardLinkOf(AgentController& controller) {
    // The callbacks may outlive the controller. QPointer turns null when the controller is
    // destroyed, and each callback checks it before use.
    QPointer<AgentController> c(&controller);
    SteamCardLink link;
    link.read = [c] {
        SteamCardInput in;
        // Without a controller or a session the card is drawn from a default input, with no error
        // and not busy.
        if (!c || !c->steam()) return in;
        // The session is looked up again on each read, so the link holds no pointer to it between
        // calls.
        const SteamSession& s = *c->steam();
        in.status = s.steamStatus();
        in.busy = s.steamBusy();
        in.hasKey = s.hasVaultKey();
        in.remember = s.steamRemember();
        in.savedHere = s.steamSaved();
        in.savedInCloud = s.steamCloudSaved();
        in.error = s.steamError();
        in.notice = s.steamNotice();
        return in;
    };
    link.refreshStatus = [c] {
        if (c) c->refreshSteamStatus();
    };
    link.connect = [c] {
        if (c) c->connectSteam();
    };
    link.disconnect = [c] {
        if (c) c->disconnectSteam();
    };
    link.setRemember = [c](bool on) {
        if (c) c->setSteamRemember(on);
    };
    link.forgetEverywhere = [c] {
        if (c) c->forgetSteamEverywhere();
    };
    return link;
}

}  // namespace quillarene
