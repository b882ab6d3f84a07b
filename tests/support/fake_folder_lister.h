#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game_share/folder_tree.h"

namespace quillarene::test {

// An in-memory file system behind the folder calls, as Windows resolves paths: a link met on
// the way to a path is followed, so a call that names a path through a link reaches what it
// points to. Paths are split at "\" only; the first segment is the drive ("C:") or any root.
// Entries keep the order they were made in. Every call is recorded.
class FakeFolderLister final : public FolderLister {
public:
    static constexpr unsigned long kMissing = 2;      // ERROR_FILE_NOT_FOUND
    static constexpr unsigned long kDenied = 5;       // ERROR_ACCESS_DENIED
    static constexpr unsigned long kInUse = 32;       // ERROR_SHARING_VIOLATION
    static constexpr unsigned long kNotEmpty = 145;   // ERROR_DIR_NOT_EMPTY
    static constexpr unsigned long kNotFolder = 267;  // ERROR_DIRECTORY
    static constexpr unsigned long kLinkRefused = 1920;

    // Made with their missing parent folders.
    void addFolder(const std::wstring& path);
    void addFile(const std::wstring& path, std::uint64_t size = 1, std::int64_t mtimeMs = 0);
    // A link to target: a folder link (junction, folder symbolic link) or a file link.
    void addLink(const std::wstring& path, const std::wstring& target, bool folder = true);
    // Replaces whatever is at path by a link to target.
    void replaceByLink(const std::wstring& path, const std::wstring& target);

    bool has(const std::wstring& path) const { return nodes_.count(path) > 0; }
    // The names in folder (no link followed), in order.
    std::vector<std::wstring> names(const std::wstring& folder) const;

    unsigned long entry(const std::wstring& path, FolderEntry& out) const override;
    FolderListing list(const std::wstring& folder, bool followLink) const override;
    unsigned long removeFile(const std::wstring& path) const override;
    unsigned long removeFolder(const std::wstring& path) const override;
    bool missing(unsigned long error) const override { return error == kMissing; }

    // The answer of the next removal of this path (as resolved), instead of removing it.
    std::map<std::wstring, unsigned long> refuse;
    // Called after each listing with the folder as named.
    std::function<void(const std::wstring& folder)> afterList;

    // Each call: "entry X", "list X", "list+ X" (link followed), "file X", "folder X", with the
    // path as named.
    mutable std::vector<std::wstring> calls;
    // For each removal, by the path as named: the folders held at that moment.
    mutable std::map<std::wstring, std::multiset<std::wstring>> heldWhenRemoved;

private:
    enum class Kind { folder, file, link };
    struct Node {
        Kind kind = Kind::folder;
        std::uint64_t size = 0;
        std::int64_t mtimeMs = 0;
        std::wstring target;
        bool folderLink = true;
        std::vector<std::wstring> children;  // names, in order
    };

    // The path that names, links on the way followed (the last one too when followLast);
    // empty when it leads nowhere.
    std::wstring resolve(const std::wstring& path, bool followLast) const;
    void attach(const std::wstring& path);
    void detach(const std::wstring& path) const;

    mutable std::map<std::wstring, Node> nodes_;
    mutable std::multiset<std::wstring> held_;
};

}  // namespace quillarene::test
