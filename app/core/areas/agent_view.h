#pragma once

#include <QObject>
#include <QString>

namespace quillarene {

// The screen the agent shows, in this order: QML reads it by name, the shell numbers its
// screens by it.
namespace agent_view {
Q_NAMESPACE
enum class AgentView { Home, Setup, Locked, Active, Admin };
Q_ENUM_NS(AgentView)
}  // namespace agent_view

using agent_view::AgentView;

QString agentViewName(AgentView view);

}  // namespace quillarene
