#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "game_share/pc_files.h"

namespace quillarene {

class DataProtection;
class ProcessImagePaths;
class ProcessOwners;
class SteamLinkProbe;

// What the controller's Steam side works with; defaults for every member not handed in.
struct SteamDeps {
    // The PC's files and environment as the guard and the cleaner see them (LOCALAPPDATA,
    // USERNAME, WINDIR); the running system's when not set.
    std::optional<PcFiles> files;
    // Windows' data protection when not handed in (the stand-in off Windows).
    const DataProtection* protection = nullptr;
    // The chip's network and download questions; an inert one when none is handed in.
    SteamLinkProbe* probe = nullptr;
    std::shared_ptr<SteamLinkProbe> ownedProbe;
    // Image paths of running processes; Windows' own when not handed in.
    const ProcessImagePaths* images = nullptr;
    // Owners of running processes; Windows' own when not handed in (none off Windows).
    const ProcessOwners* owners = nullptr;
    // The agent's folder (a Windows path); the executable's folder when not set.
    std::optional<QString> agentDir;
    // The agent's own process id; this process's when not set.
    std::optional<qint64> ownPid;
    // Image names the cleaner never ends.
    QStringList keep;
};

}  // namespace quillarene
