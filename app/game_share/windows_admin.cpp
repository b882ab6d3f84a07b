#include "game_share/windows_admin.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "game_share/windows_admin_win32.h"
#endif

namespace quillarene {

bool windowsUserIsAdmin() {
#ifdef Q_OS_WIN
    return userIsAdminWin32();
#else
    return false;
#endif
}

}  // namespace quillarene
