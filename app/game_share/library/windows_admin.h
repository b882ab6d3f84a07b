#pragma once

namespace quillarene {

// Whether the Windows user is an administrator (shell32 IsUserAnAdmin). Asked again at every
// call; any failure, and every other system, counts as no.
bool windowsUserIsAdmin();

}  // namespace quillarene
