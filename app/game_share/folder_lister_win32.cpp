#include "game_share/folder_lister_win32.h"

#include <windows.h>

#include <cstddef>
#include <vector>

#include "base/long_path.h"

namespace quillarene {
namespace {

// 100-nanosecond steps from 1601 to 1970.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;

std::int64_t unixMs(std::int64_t ticks) { return (ticks - kUnixEpochTicks) / 10000; }

unsigned long lastError() {
    const DWORD error = GetLastError();
    return error == 0 ? ERROR_GEN_FAILURE : error;
}

void fill(FolderEntry& out, DWORD attributes, std::int64_t size, std::int64_t writeTicks) {
    out.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    out.size = out.folder ? 0 : static_cast<std::uint64_t>(size);
    out.mtimeMs = unixMs(writeTicks);
}

class FolderListerWin32 final : public FolderLister {
public:
    unsigned long entry(const std::wstring& path, FolderEntry& out) const override;
    FolderListing list(const std::wstring& folder, bool followLink) const override;
    unsigned long removeFile(const std::wstring& path) const override;
    unsigned long removeFolder(const std::wstring& path) const override;
    bool missing(unsigned long error) const override;
};

}  // namespace

const FolderLister& folderListerWin32() {
    static const FolderListerWin32 lister;
    return lister;
}

unsigned long FolderListerWin32::entry(const std::wstring& path, FolderEntry& out) const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(longPathForm(path).c_str(), GetFileExInfoStandard, &data))
        return lastError();
    const size_t cut = path.find_last_of(L"\\/");
    out.name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    fill(out, data.dwFileAttributes, (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
         (std::int64_t(data.ftLastWriteTime.dwHighDateTime) << 32) |
             data.ftLastWriteTime.dwLowDateTime);
    return 0;
}

FolderListing FolderListerWin32::list(const std::wstring& folder, bool followLink) const {
    FolderListing listing;
    // No delete sharing: the folder cannot be renamed or deleted while it is held.
    const HANDLE handle = CreateFileW(
        longPathForm(folder).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        listing.error = lastError();
        return listing;
    }
    listing.hold = std::shared_ptr<void>(handle, [](void* h) { CloseHandle(h); });
    FILE_ATTRIBUTE_TAG_INFO self{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &self, sizeof self)) {
        listing.error = lastError();
        return listing;
    }
    if (!(self.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        listing.error = ERROR_DIRECTORY;
        return listing;
    }
    if (!followLink && (self.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        listing.error = ERROR_CANT_ACCESS_FILE;
        return listing;
    }
    // Read through the handle, not by name: the entries are those of the folder just checked.
    std::vector<std::byte> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(handle, kind, buffer.data(), DWORD(buffer.size()))) {
            const DWORD error = GetLastError();
            if (error != ERROR_NO_MORE_FILES)
                listing.error = error == 0 ? ERROR_GEN_FAILURE : error;
            break;
        }
        kind = FileFullDirectoryInfo;
        size_t at = 0;
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer.data() + at);
            std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                FolderEntry entry;
                entry.name = std::move(name);
                fill(entry, info->FileAttributes, info->EndOfFile.QuadPart,
                     info->LastWriteTime.QuadPart);
                listing.entries.push_back(std::move(entry));
            }
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }
    return listing;
}

unsigned long FolderListerWin32::removeFile(const std::wstring& path) const {
    return DeleteFileW(longPathForm(path).c_str()) ? 0 : lastError();
}

unsigned long FolderListerWin32::removeFolder(const std::wstring& path) const {
    return RemoveDirectoryW(longPathForm(path).c_str()) ? 0 : lastError();
}

bool FolderListerWin32::missing(unsigned long error) const {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace quillarene
