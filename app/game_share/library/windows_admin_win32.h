#pragma once

namespace quillarene {

// shell32 IsUserAnAdmin, looked up at run time; false when the library or the function is
// missing.
bool userIsAdminWin32();

}  // namespace quillarene
