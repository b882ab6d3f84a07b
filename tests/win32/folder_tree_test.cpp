/*
 * Checks walking and removing a folder tree on a real disk in two hard cases: paths longer than
 * 300 characters, and a link to a folder outside the tree. The helpers build and inspect files
 * through longPathForm, while the code under test is given plain paths. For the link a junction is
 * tried first and then, under wine, a Unix symbolic link made by a host program; the test is
 * skipped when neither can be made. What matters most is that the link's target keeps its content
 * when the tree around the link is removed.
 */
#include "game_share/folder_tree.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/file_replace_win32.h"
#include "base/long_path.h"
#include "game_share/folder_lister_win32.h"
#include "game_share/transfer/copier/disk/disk_space_win32.h"
#include "game_share/transfer/server/file_transmit_win32.h"
#include "win32/temp_folder.h"

namespace quillarene {
namespace {

// Makes the folders of a path that may pass 260 characters.
bool makeFolders(const std::wstring& path) {
    // The search starts at index 3 to step over the drive root, so the path must begin like C:\.
    // For C:\a\b the first cut is at 4 and makes C:\a; the next find gives npos, substr then takes
    // the whole path, and the loop ends after making it.
    for (size_t cut = path.find(L'\\', 3);; cut = path.find(L'\\', cut + 1)) {
        const std::wstring folder = longPathForm(path.substr(0, cut));
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        if (cut == std::wstring::npos) return true;
    }
}

bool writeLong(const std::wstring& path, const std::string& text) {
    const HANDLE h = CreateFileW(longPathForm(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as a failure, so a test never goes on with a cut-off file.
    const bool ok =
        WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(h);
    return ok;
}

// Returns at most 256 bytes, enough for the short texts used here. A file that cannot be opened
// gives "<missing>", which differs from the empty string of an empty file.
std::string readLong(const std::wstring& path) {
    const HANDLE h = CreateFileW(longPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[256];
    DWORD read = 0;
    ReadFile(h, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(h);
    return std::string(buffer, read);
}

// Looks at the entry itself: a link counts as present whatever its target is.
bool present(const std::wstring& path) {
    return GetFileAttributesW(longPathForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Collects the entries by relative path. The map sorts them, so comparisons do not depend on the
// order in which the disk lists a folder.
std::map<std::wstring, FolderEntry> walk(const std::wstring& root, TreeError* error = nullptr) {
    std::map<std::wstring, FolderEntry> seen;
    const TreeError end = walkFolderTree(folderListerWin32(), root,
                                         [&](const std::wstring& relative, const FolderEntry& e) {
                                             seen[relative] = e;
                                             return true;
                                         });
    if (error) *error = end;
    return seen;
}

class FolderTreeWin32 : public Win32TempFolder {
protected:
    FolderTreeWin32() : Win32TempFolder(L"folder-tree") {}
};

TEST_F(FolderTreeWin32, MovesWalksSendsAndRemovesPathsPastThreeHundredCharacters) {
    const std::wstring game = path(L"Game");
    std::wstring folder = game;
    std::wstring relative;
    // Each round adds 49 characters, a separator and 48 letters, so six rounds add 294 and
    // \level.pak another 10: the path passes 300 wherever the temporary folder lies. A single name
    // stays well under the 255 characters a file system allows. The relative form is built with
    // forward slashes, as the walk reports it.
    for (int i = 0; i < 6; ++i) {
        const std::wstring segment(48, wchar_t(L'a' + i));
        folder += L'\\' + segment;
        relative += segment + L'/';
    }
    const std::wstring placed = folder + L"\\level.pak";
    ASSERT_GT(placed.size(), 300u);
    ASSERT_TRUE(makeFolders(folder));
    ASSERT_TRUE(writeLong(placed + L".qxpart", "level"));

    // A copy's last step, with the plain paths the copier holds.
    EXPECT_EQ(replaceFileWin32(placed + L".qxpart", placed), 0u);
    EXPECT_EQ(readLong(placed), "level");
    EXPECT_FALSE(present(placed + L".qxpart"));
    EXPECT_TRUE(freeBytesAtWin32(placed).has_value());
    {
        // The inner scope destroys the sender before the tree is removed, so it holds no open file
        // by then.
        FileTransmitWin32 send;
        EXPECT_TRUE(send.open(placed));
    }

    TreeError error;
    const auto seen = walk(game, &error);
    EXPECT_FALSE(error.failed()) << error.code;
    const auto file = seen.find(relative + L"level.pak");
    ASSERT_NE(file, seen.end());
    EXPECT_FALSE(file->second.folder || file->second.link);
    EXPECT_EQ(file->second.size, 5u);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts 100 ns steps from 1601. The subtraction moves the start to 1970 and the
    // division by 10000 gives milliseconds, the unit mtimeMs is compared in; ten minutes of
    // difference are allowed.
    const std::int64_t nowMs =
        ((std::int64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime) - 116444736000000000LL) /
        10000;
    EXPECT_LT(std::abs(nowMs - file->second.mtimeMs), 600'000);
    EXPECT_EQ(seen.size(), 7u);  // six folders and the file

    EXPECT_FALSE(removeFolderTree(folderListerWin32(), game).failed());
    EXPECT_FALSE(present(game));
}

// What a customer can make without an administrator's right: a junction on Windows. Wine makes
// no reparse points; it shows a Unix symbolic link as a folder link, so under wine that is made.
enum class FolderLink { none, junction, wineUnixLink };

// Laid out as Windows expects the data of a mount point: 8 bytes of header, four 16-bit offsets
// and lengths counted in bytes, then both names. The order and sizes of the fields must not
// change. Both names with their terminators have to fit in the 1024 characters.
struct MountPointBuffer {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset, substituteLength, printOffset, printLength;
    WCHAR names[1024];
};

bool makeJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // A folder can be opened as a handle only with backup semantics; the reparse flag opens the
    // folder itself instead of following a link.
    const HANDLE h =
        CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const std::wstring substitute = L"\\??\\" + target;
    MountPointBuffer buffer{};
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substituteLength = WORD(substitute.size() * sizeof(WCHAR));
    buffer.printOffset = WORD((substitute.size() + 1) * sizeof(WCHAR));
    buffer.printLength = WORD(target.size() * sizeof(WCHAR));
    std::memcpy(buffer.names, substitute.c_str(), substitute.size() * sizeof(WCHAR));
    std::memcpy(buffer.names + substitute.size() + 1, target.c_str(),
                target.size() * sizeof(WCHAR));
    // dataLength leaves out the 8-byte header. For the target C:\T the substitute has 8
    // characters: its length is 16 bytes, the print name starts at 18 and takes 8, dataLength is 8
    // + 14 * 2 = 36, and 44 bytes are passed on. The zeroed buffer supplies both terminators.
    buffer.dataLength = WORD(8 + (substitute.size() + target.size() + 2) * sizeof(WCHAR));
    DWORD returned = 0;
    const bool made = h != INVALID_HANDLE_VALUE &&
                      DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &buffer, buffer.dataLength + 8,
                                      nullptr, 0, &returned, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // Removes the empty folder again, so that makeFolderLink can use the same name for its second
    // attempt.
    if (!made) RemoveDirectoryW(link.c_str());
    return made;
}

// The Unix path of a Windows one under wine; empty elsewhere.
std::string unixPathOf(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    // Looked up at run time because only wine's kernel32 exports it; on Windows the lookup gives
    // null and the result is empty.
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return {};
    char* unixPath = toUnix(path.c_str());
    if (!unixPath) return {};
    // The returned string lives on the process heap, so it is copied before being freed.
    std::string copy = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return copy;
}

// Runs a program of wine's host with Unix arguments, until until() holds (at most 10 s).
bool runHostTool(const char* program, const std::vector<std::string>& args,
                 const std::function<bool()>& until) {
    using ToDos = WCHAR*(CDECL*)(LPCSTR);
    const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos) return false;
    WCHAR* dosProgram = toDos(program);
    if (!dosProgram) return false;
    std::wstring line = L"\"" + std::wstring(dosProgram) + L"\"";
    HeapFree(GetProcessHeap(), 0, dosProgram);
    // Arguments are widened byte by byte and put in quotes, so they have to be ASCII and free of
    // quotes.
    for (const std::string& arg : args)
        line += L" \"" + std::wstring(arg.begin(), arg.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable data().
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The exit code is not looked at: success means that the wanted effect can be seen. 200 rounds
    // of 50 ms make the 10 s, and the condition is asked once more at the end.
    for (int i = 0; i < 200 && !until(); ++i) Sleep(50);
    return until();
}

FolderLink makeFolderLink(const std::wstring& link, const std::wstring& target) {
    if (makeJunction(link, target)) return FolderLink::junction;
    const size_t cut = link.rfind(L'\\');
    const std::string parent = unixPathOf(link.substr(0, cut));
    const std::string unixTarget = unixPathOf(target);
    // On Windows both paths are empty, so a junction that could not be made ends here as none.
    if (parent.empty() || unixTarget.empty()) return FolderLink::none;
    const std::wstring name = link.substr(cut + 1);
    const bool made = runHostTool(
        "/bin/ln", {"-s", unixTarget, parent + "/" + std::string(name.begin(), name.end())}, [&] {
            // The name appearing is not enough; it must carry the reparse attribute, or the tests
            // would run on an ordinary folder.
            const DWORD attributes = GetFileAttributesW(link.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES &&
                   (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        });
    return made ? FolderLink::wineUnixLink : FolderLink::none;
}

TEST_F(FolderTreeWin32, AFolderLinkIsNeitherWalkedIntoNorEmptied) {
    ASSERT_TRUE(std::filesystem::create_directories(path(L"Private")));
    ASSERT_TRUE(std::filesystem::create_directories(path(L"Game\\Data")));
    write(path(L"Private\\secret.txt"), "secret");
    write(path(L"Game\\game.exe"), "MZ");
    write(path(L"Game\\Data\\level.pak"), "level");
    const std::wstring link = path(L"Game\\Data\\private");
    const FolderLink made = makeFolderLink(link, path(L"Private"));
    if (made == FolderLink::none) GTEST_SKIP() << "no folder link can be made here";

    TreeError error;
    const auto seen = walk(path(L"Game"), &error);
    EXPECT_FALSE(error.failed()) << error.code;
    std::vector<std::wstring> names;
    for (const auto& [relative, entry] : seen) names.push_back(relative);
    // Data/private is listed but nothing below it, so secret.txt was not reached through the link.
    // Capitals sort before small letters, which puts game.exe last.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Data", L"Data/level.pak", L"Data/private",
                                                L"game.exe"}));
    ASSERT_TRUE(seen.count(L"Data/private"));
    EXPECT_TRUE(seen.at(L"Data/private").link);
    EXPECT_TRUE(seen.at(L"Data/private").folder);
    EXPECT_FALSE(seen.at(L"Data").link);

    error = removeFolderTree(folderListerWin32(), path(L"Game"));
    // Holds for both kinds of link, even where the removal itself stops with an error.
    EXPECT_EQ(read(path(L"Private\\secret.txt")), "secret");
    if (made == FolderLink::junction) {
        EXPECT_FALSE(error.failed()) << error.code;
        EXPECT_FALSE(present(path(L"Game")));
    } else {
        // Wine cannot delete a Unix link as itself; the removal stops there, and says so.
        EXPECT_EQ(error.path, link);
        EXPECT_FALSE(present(path(L"Game\\game.exe")));
        // The link is taken away from the Unix side instead, and present() tells when it is gone.
        EXPECT_TRUE(runHostTool("/bin/rm", {unixPathOf(path(L"Game\\Data")) + "/private"},
                                [&] { return !present(link); }));
    }
}

}  // namespace
}  // namespace quillarene
