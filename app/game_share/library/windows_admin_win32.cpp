#include "game_share/library/windows_admin_win32.h"

#include <windows.h>

namespace quillarene {
namespace {

bool memberOfAdministrators(HANDLE token) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size)) return false;
    BOOL member = FALSE;
    if (CheckTokenMembership(token, sid, &member)) return member != FALSE;
    // A primary token is checked through an impersonation copy of it.
    HANDLE copy = nullptr;
    if (!DuplicateToken(token, SecurityIdentification, &copy)) return false;
    const bool checked = CheckTokenMembership(copy, sid, &member) != FALSE;
    CloseHandle(copy);
    return checked && member != FALSE;
}

}  // namespace

AdminTokenFacts adminTokenFactsWin32(std::intptr_t handle) {
    const HANDLE token = reinterpret_cast<HANDLE>(handle);
    AdminTokenFacts facts;
    facts.administrators = memberOfAdministrators(token);
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    if (GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size)) {
        if (type == TokenElevationTypeFull) facts.elevation = TokenElevation::full;
        if (type == TokenElevationTypeLimited) facts.elevation = TokenElevation::limited;
    }
    if (facts.elevation == TokenElevation::limited) {
        TOKEN_LINKED_TOKEN linked{};
        if (GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size)) {
            facts.linkedAdministrators = memberOfAdministrators(linked.LinkedToken);
            CloseHandle(linked.LinkedToken);
        }
    }
    return facts;
}

bool userIsAdminWin32() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) return false;
    const bool admin =
        countsAsAdministrator(adminTokenFactsWin32(reinterpret_cast<std::intptr_t>(token)));
    CloseHandle(token);
    return admin;
}

}  // namespace quillarene
