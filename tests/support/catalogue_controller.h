#pragma once

#include <QTemporaryDir>
#include <memory>

#include "core/controller/controller.h"
#include "core/runtime/config.h"
#include "support/fake_process_runner.h"

namespace quillarene {
class GameInfoLibrary;
}

namespace quillarene::test {

class FakeClock;

// A developer-mode controller over a fresh data folder that hands its launch list to `gameInfo`.
// showNotepad gives it a hub configuration with one application, "Notepad Plus" (id "n").
struct CatalogueController {
    CatalogueController(FakeClock& clock, std::shared_ptr<GameInfoLibrary> gameInfo);
    void showNotepad();

    QTemporaryDir dir;
    ConfigStore store;
    FakeProcessRunner runner;
    std::unique_ptr<AgentController> controller;
};

}  // namespace quillarene::test
