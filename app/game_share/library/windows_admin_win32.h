#pragma once

#include <cstdint>

#include "game_share/library/admin_token.h"

namespace quillarene {

// What token (a HANDLE with query and duplicate access) tells about administrator rights: its
// membership of Administrators, its UAC elevation type and, for a limited token, the
// membership of its linked elevated token. Facts that cannot be read count as no.
AdminTokenFacts adminTokenFactsWin32(std::intptr_t token);

// Whether this process's user is an administrator (countsAsAdministrator over the process
// token), also when UAC has filtered the token; false when the token cannot be opened.
bool userIsAdminWin32();

}  // namespace quillarene
