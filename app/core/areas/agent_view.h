#pragma once

#include <QObject>
#include <QString>

namespace quillarene {

// The screen the agent shows, in this order (the numbers are what QML compares).
namespace agent_view {
Q_NAMESPACE
enum class AgentView { Home, Setup, Locked, Active, Admin };
Q_ENUM_NS(AgentView)
}  // namespace agent_view

using agent_view::AgentView;

QString agentViewName(AgentView view);

}  // namespace quillarene
