#pragma once

#include <QString>

#include "core/runtime/config.h"

namespace quillarene {
class AgentController;
}

namespace quillarene::test {

class FakeClock;

// A configuration that is paired with a hub at 127.0.0.1:hubPort as agent "a1".
AgentConfig pairedConfig(const QString& machineId, const QString& name, int hubPort,
                         const QString& secretHex);

// Saves config and waits until the store says it is written. With a fake clock, the clock is
// given its turn first (the store's writes may wait on it). False if the save never finished.
[[nodiscard]] bool saveConfig(ConfigStore& store, const AgentConfig& config,
                              FakeClock* clock = nullptr);

// Starts the controller and waits until it has started; false if it failed or never did.
[[nodiscard]] bool startController(AgentController& controller, FakeClock* clock = nullptr);

}  // namespace quillarene::test
