/*
 * Asks Windows for two facts about a process id, its image path and the account it runs under, and
 * gives nothing when a step fails. Both functions open the process with limited query rights,
 * which are enough for either question, and close every handle before returning. The path comes
 * from one call retried with larger buffers. The owner goes from process to token, from token to
 * SID and from SID to a domain and account name.
 */
#include "core/platform/process_image_win32.h"

#include <windows.h>

#include <vector>

namespace quillarene {

std::optional<std::wstring> processImagePathWin32(unsigned long pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return std::nullopt;
    std::optional<std::wstring> result;
    // Long paths are possible; grow the buffer until the name fits.
    for (DWORD capacity = MAX_PATH; capacity <= 32768 && !result; capacity *= 4) {
        std::wstring buffer(capacity, L'\0');
        DWORD size = capacity;
        // size goes in as the buffer's capacity and comes back as the length without the
        // terminating null, so it is set afresh for each try of 260, 1040, 4160 and 16640
        // characters.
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

std::optional<std::wstring> processOwnerWin32(unsigned long pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return std::nullopt;
    HANDLE token = nullptr;
    const BOOL opened = OpenProcessToken(process, TOKEN_QUERY, &token);
    // The token is a handle of its own, so the process handle can go before the check below and no
    // return path leaks it.
    CloseHandle(process);
    if (!opened) return std::nullopt;
    std::optional<std::wstring> owner;
    DWORD size = 0;
    // This first call has no buffer and only fetches the size needed; a zero size means there is
    // nothing to read.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
        // The SID lies inside the user buffer, so that vector must stay alive and unchanged during
        // both lookups.
        PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
        DWORD nameLength = 0;
        DWORD domainLength = 0;
        SID_NAME_USE use;
        LookupAccountSidW(nullptr, sid, nullptr, &nameLength, nullptr, &domainLength, &use);
        std::wstring name(nameLength, L'\0');
        std::wstring domain(domainLength, L'\0');
        if (nameLength > 0 && LookupAccountSidW(nullptr, sid, name.data(), &nameLength,
                                                domain.data(), &domainLength, &use)) {
            // The sizing call counts the terminating null and the successful one does not: for
            // PC\Ali nameLength goes from 4 to 3. Without the resize a null character would stay
            // inside the joined text.
            name.resize(nameLength);
            domain.resize(domainLength);
            owner = domain.empty() ? name : domain + L"\\" + name;
        }
    }
    CloseHandle(token);
    return owner;
}

}  // namespace quillarene
