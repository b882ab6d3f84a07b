#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "core/runtime/config.h"
#include "core/steam/steam_deps.h"
#include "game_share/transfer/copier/game_copier.h"
#include "game_share/transfer/server/transfer_server.h"
#include "lan/discovery.h"

namespace quillarene {

class AgentServices;
class ApiClient;
class AppLauncher;
class DeviceSettings;
class GameLibrary;
class GameInfoLibrary;
class ProcessRunner;
class SystemSampler;
class ProgramStarter;
class TalkInstaller;
class TelemetryExtra;

// Everything the controller works with, handed in so tests can pass fakes.
struct ControllerDeps {
    ConfigStore* store = nullptr;
    Clock* clock = &SystemClock::instance();
    ProcessRunner* runner = nullptr;
    SystemSampler* sampler = nullptr;
    std::vector<TelemetryExtra*> extras;
    // Kept alive by the controller: the sampler when none is given above, and extras that
    // follow those above.
    std::shared_ptr<SystemSampler> ownedSampler;
    std::vector<std::shared_ptr<TelemetryExtra>> ownedExtras;
    DeviceSettings* deviceSettings = nullptr;
    AgentServices* services = nullptr;
    // The cloud client; without one every customer login answers the no-connection text.
    ApiClient* api = nullptr;
    // The launch list's scans and the launcher; built over the runner when not handed in.
    GameLibrary* library = nullptr;
    // The game catalogue and detail cache; the controller keeps it and syncs it.
    std::shared_ptr<GameInfoLibrary> gameInfo;
    AppLauncher* launcher = nullptr;
    // Starts the customer's programs and the talk companion; the Qt starter when not handed in.
    ProgramStarter* starter = nullptr;
    // Installs the talk companion on the hub's order; built over the cloud when not handed in.
    TalkInstaller* talkInstaller = nullptr;
    std::function<QString()> dataDir = agentDataDir;
    // Downloads an image (the cloud client's image fetch); nothing when it fails.
    std::function<void(const QString& url, QObject* context,
                       std::function<void(std::optional<QByteArray>)>)>
        fetchImage;
    bool developer = false;
    bool shell = false;
    // Where this PC serves its games to the cafe's other PCs.
    quint16 transferPort = GameTransferServer::kDefaultPort;
    QHostAddress transferBindAddress = QHostAddress(QHostAddress::AnyIPv4);
    // Where the setup screen's discovery datagram goes: the LAN broadcast unless a test says.
    DiscoveryTarget discovery;
    // Settings of every copy this PC takes (the agent id and the PC's files are filled in).
    GameCopier::Options copier;
    // The Steam session's guard, cleaner and probe.
    SteamDeps steam;
};

}  // namespace quillarene
