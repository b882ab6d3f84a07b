#include "support/catalogue_controller.h"

#include <QJsonDocument>

#include "core/catalogue/game_info_library.h"
#include "core/controller/controller_deps.h"
#include "lan/models.h"
#include "support/fake_clock.h"

namespace quillarene::test {

CatalogueController::CatalogueController(FakeClock& clock,
                                         std::shared_ptr<GameInfoLibrary> gameInfo)
    : store(dir.filePath(QStringLiteral("agent.json")), clock) {
    ControllerDeps deps;
    deps.store = &store;
    deps.clock = &clock;
    deps.runner = &runner;
    deps.dataDir = [this] { return dir.path(); };
    deps.developer = true;
    deps.gameInfo = std::move(gameInfo);
    controller = std::make_unique<AgentController>(std::move(deps));
}

void CatalogueController::showNotepad() {
    controller->onConfig(*HubConfig::fromJson(
        QJsonDocument::fromJson(
            R"({"apps":[{"id":"n","name":"Notepad Plus","exe":"C:\\np\\np.exe"}]})")
            .object()));
}

}  // namespace quillarene::test
