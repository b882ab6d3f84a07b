#include "game_share/library/windows_admin.h"

#include "base/platform.h"
#include "game_share/library/windows_admin_win32.h"

namespace quillarene {

bool windowsUserIsAdmin() {
    if constexpr (kWindowsBuild) return userIsAdminWin32();
    return false;
}

}  // namespace quillarene
