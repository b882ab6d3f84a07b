#include "core/platform/process_image_win32.h"

#include <windows.h>

namespace quillarene {

std::optional<std::wstring> processImagePathWin32(unsigned long pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return std::nullopt;
    std::optional<std::wstring> result;
    // Long paths are possible; grow the buffer until the name fits.
    for (DWORD capacity = MAX_PATH; capacity <= 32768 && !result; capacity *= 4) {
        std::wstring buffer(capacity, L'\0');
        DWORD size = capacity;
        if (QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) {
            buffer.resize(size);
            result = std::move(buffer);
        } else if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            break;
        }
    }
    CloseHandle(process);
    return result;
}

}  // namespace quillarene
