/*
 * Holds the services behind the Steam session in one place, so that they are created, passed on
 * and destroyed together.
 */
#pragma once

#include <memory>

#include "core/platform/data_protection.h"
#include "core/steam/session_cleaner.h"
#include "core/steam/steam_account_guard.h"
#include "core/steam/steam_link_probe.h"
#include "core/steam/steam_vault.h"

namespace quillarene {

// The services the Steam session works with, owned by the controller.
class SteamParts {
public:
    // Members are destroyed in reverse order, so the cleaner, the vault and the guard go before
    // the protection, paths, owners and probes declared above them.
    std::unique_ptr<DataProtection> ownProtection;
    std::unique_ptr<ProcessImagePaths> ownImages;
    std::unique_ptr<ProcessOwners> ownOwners;
    std::unique_ptr<SteamLinkProbe> ownProbe;
    std::shared_ptr<SteamLinkProbe> sharedProbe;
    std::unique_ptr<SteamAccountGuard> guard;
    std::unique_ptr<SteamVault> vault;
    std::unique_ptr<SessionCleaner> cleaner;
};

}  // namespace quillarene
