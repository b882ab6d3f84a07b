#pragma once

#include <QString>

namespace quillarene {

// The screen the agent shows, in this order (the shell switches on the index).
enum class AgentView { home, setup, locked, active, admin };
QString agentViewName(AgentView view);

}  // namespace quillarene
