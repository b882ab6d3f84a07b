#include "support/paired_agent.h"

#include <optional>

#include "core/controller/controller.h"
#include "support/fake_clock.h"
#include "support/wait.h"

namespace quillarene::test {

AgentConfig pairedConfig(const QString& machineId, const QString& name, int hubPort,
                         const QString& secretHex) {
    AgentConfig config(machineId, name);
    config.hubHost = QStringLiteral("127.0.0.1");
    config.hubPort = hubPort;
    config.agentId = QStringLiteral("a1");
    config.secretHex = secretHex;
    return config;
}

bool saveConfig(ConfigStore& store, const AgentConfig& config, FakeClock* clock) {
    bool saved = false;
    store.save(config, [&](bool, const QString&) { saved = true; });
    if (clock) clock->advance(0);
    return waitUntil([&] { return saved; });
}

bool startController(AgentController& controller, FakeClock* clock) {
    bool started = false;
    std::optional<QString> error;
    controller.start([&](std::optional<QString> e) {
        error = e;
        started = true;
    });
    if (clock) clock->advance(0);
    return waitUntil([&] { return started; }) && !error;
}

}  // namespace quillarene::test
