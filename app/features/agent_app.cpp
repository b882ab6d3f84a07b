#include "features/agent_app.h"

namespace quillarene {

AgentApp::AgentApp(std::unique_ptr<Preferences> preferences, std::unique_ptr<ConfigStore> store,
                   AgentConfig config, bool developer, QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      store_(std::move(store)),
      config_(std::move(config)),
      developer_(developer) {}

AgentApp::~AgentApp() = default;

}  // namespace quillarene
