#include "base/file_replace_win32.h"

#include <windows.h>

#include "base/long_path.h"

namespace quillarene {

unsigned long replaceFileWin32(const std::wstring& from, const std::wstring& to) {
    if (MoveFileExW(longPathForm(from).c_str(), longPathForm(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD error = GetLastError();
    return error == 0 ? ERROR_GEN_FAILURE : error;
}

}  // namespace quillarene
