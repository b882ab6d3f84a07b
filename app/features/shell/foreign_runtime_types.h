#pragma once

// How the Quillarene QML module shows the process-wide flags and the PC's figures. The layers below
// features stay free of QML registration: each of their types is named once, in one of the
// foreign_*_types.h headers beside this one. A process-wide object handed to QML as a singleton
// keeps C++ ownership, so no engine deletes it.

#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QQmlEngine>

#include "core/pc/perf_monitor.h"
#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"

namespace quillarene::foreign {

// The lite flag: `AgentPerf.lite` in bindings, `AgentPerf.loop(...)` for C++ controllers.
struct AgentPerfType {
    Q_GADGET
    QML_FOREIGN(quillarene::AgentPerfFlags)
    QML_NAMED_ELEMENT(AgentPerf)
    QML_SINGLETON
public:
    static AgentPerfFlags* create(QQmlEngine*, QJSEngine*) {
        AgentPerfFlags* flags = &AgentPerf::flags();
        QJSEngine::setObjectOwnership(flags, QJSEngine::CppOwnership);
        return flags;
    }
};

// The process-wide idle flag: `IdleGate.idle` in bindings.
struct IdleGateType {
    Q_GADGET
    QML_FOREIGN(quillarene::IdleState)
    QML_NAMED_ELEMENT(IdleGate)
    QML_SINGLETON
public:
    static IdleState* create(QQmlEngine*, QJSEngine*) {
        IdleState* state = &IdleState::instance();
        QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
        return state;
    }
};

// The dashboard's live figures, reached through its services.
struct PerfMonitorType {
    Q_GADGET
    QML_FOREIGN(quillarene::PerfMonitor)
    QML_NAMED_ELEMENT(PerfMonitor)
    QML_UNCREATABLE("made in C++")
};

}  // namespace quillarene::foreign
