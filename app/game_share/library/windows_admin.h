#pragma once

namespace quillarene {

// Whether the Windows user is an administrator, also one whose token UAC has filtered (see
// userIsAdminWin32). Asked again at every call; any failure, and every other system, counts
// as no.
bool windowsUserIsAdmin();

}  // namespace quillarene
