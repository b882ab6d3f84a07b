#pragma once

// How the Quillarene QML module shows the controller, its areas and the Steam link. The layers
// below features stay free of QML registration: each of their types is named once, in one of the
// foreign_*_types.h headers beside this one.

#include <QtQml/qqmlregistration.h>

#include "core/areas/admin_gate.h"
#include "core/areas/agent_view.h"
#include "core/areas/copy_jobs.h"
#include "core/areas/customer_login.h"
#include "core/areas/event_queue.h"
#include "core/areas/launching.h"
#include "core/areas/session_clock.h"
#include "core/areas/topup_flow.h"
#include "core/areas/update_watch.h"
#include "core/controller/controller.h"
#include "core/steam/steam_link.h"

namespace quillarene::foreign {

struct AgentControllerType {
    Q_GADGET
    QML_FOREIGN(quillarene::AgentController)
    QML_NAMED_ELEMENT(AgentController)
    QML_UNCREATABLE("made in C++")
};

// The controller's areas, reached from QML as its constant properties.
struct SessionClockType {
    Q_GADGET
    QML_FOREIGN(quillarene::SessionClock)
    QML_NAMED_ELEMENT(SessionClock)
    QML_UNCREATABLE("made in C++")
};

struct EventQueueType {
    Q_GADGET
    QML_FOREIGN(quillarene::EventQueue)
    QML_NAMED_ELEMENT(EventQueue)
    QML_UNCREATABLE("made in C++")
};

struct AdminGateType {
    Q_GADGET
    QML_FOREIGN(quillarene::AdminGate)
    QML_NAMED_ELEMENT(AdminGate)
    QML_UNCREATABLE("made in C++")
};

struct CustomerLoginType {
    Q_GADGET
    QML_FOREIGN(quillarene::CustomerLogin)
    QML_NAMED_ELEMENT(CustomerLogin)
    QML_UNCREATABLE("made in C++")
};

struct TopupFlowType {
    Q_GADGET
    QML_FOREIGN(quillarene::TopupFlow)
    QML_NAMED_ELEMENT(TopupFlow)
    QML_UNCREATABLE("made in C++")
};

struct CopyJobsType {
    Q_GADGET
    QML_FOREIGN(quillarene::CopyJobs)
    QML_NAMED_ELEMENT(CopyJobs)
    QML_UNCREATABLE("made in C++")
};

struct UpdateWatchType {
    Q_GADGET
    QML_FOREIGN(quillarene::UpdateWatch)
    QML_NAMED_ELEMENT(UpdateWatch)
    QML_UNCREATABLE("made in C++")
};

struct LaunchingType {
    Q_GADGET
    QML_FOREIGN(quillarene::Launching)
    QML_NAMED_ELEMENT(Launching)
    QML_UNCREATABLE("made in C++")
};

// The Steam link the screens read from the controller.
struct SteamLinkNotifierType {
    Q_GADGET
    QML_FOREIGN(quillarene::SteamLinkNotifier)
    QML_NAMED_ELEMENT(SteamLinkNotifier)
    QML_UNCREATABLE("made in C++")
};

struct SteamLinkValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::SteamLink)
    QML_VALUE_TYPE(steamLink)
};

// The controller's view as QML names it: `controller.view === AgentView.Home`.
namespace agent_view_type {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(quillarene::agent_view)
QML_NAMED_ELEMENT(AgentView)
}  // namespace agent_view_type

}  // namespace quillarene::foreign
