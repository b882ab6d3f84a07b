#include "game_share/library/windows_admin_win32.h"

#include <windows.h>

namespace quillarene {

bool userIsAdminWin32() {
    HMODULE shell32 = LoadLibraryW(L"shell32.dll");
    if (!shell32) return false;
    using IsUserAnAdminFn = BOOL(WINAPI*)();
    auto fn = reinterpret_cast<IsUserAnAdminFn>(
        reinterpret_cast<void*>(GetProcAddress(shell32, "IsUserAnAdmin")));
    const bool admin = fn && fn() != 0;
    FreeLibrary(shell32);
    return admin;
}

}  // namespace quillarene
