#include "features/agent_app.h"

namespace quillarene {

AgentApp::AgentApp(std::unique_ptr<Preferences> preferences, std::unique_ptr<ApiClient> api,
                   std::unique_ptr<ConfigStore> store, std::unique_ptr<AgentController> controller,
                   std::unique_ptr<AgentMusic> music, bool developer, QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      api_(std::move(api)),
      store_(std::move(store)),
      controller_(std::move(controller)),
      music_(std::move(music)),
      developer_(developer) {}

// The controller goes first: it still uses the store while it shuts down.
AgentApp::~AgentApp() {
    music_.reset();
    controller_.reset();
}

}  // namespace quillarene
