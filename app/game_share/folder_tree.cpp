#include "game_share/folder_tree.h"

namespace quillarene {
namespace {

std::wstring childPath(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
    return folder + L'\\' + name;
}

// A folder being worked through: its entries, the next one to take, and its hold, which keeps
// every folder above the current one in its place.
struct Level {
    std::wstring path;
    std::wstring relative;  // "" for the root, else the relative path and "/"
    FolderListing listing;
    size_t next = 0;
};

}  // namespace

TreeError removeFolderTree(const FolderLister& lister, const std::wstring& path) {
    TreeError first;
    const auto note = [&](unsigned long code, const std::wstring& at) {
        if (code != 0 && !lister.missing(code) && !first.failed()) first = {code, at};
    };
    FolderEntry top;
    if (const unsigned long code = lister.entry(path, top); code != 0) {
        note(code, path);
        return first;
    }
    if (top.link || !top.folder) {
        note(top.folder ? lister.removeFolder(path) : lister.removeFile(path), path);
        return first;
    }
    std::vector<Level> levels;
    const auto enter = [&](const std::wstring& folder) {
        FolderListing listing = lister.list(folder, false);
        if (listing.error == 0) {
            levels.push_back({folder, {}, std::move(listing), 0});
            return;
        }
        // Made a link since it was seen (the link goes as itself), or emptied; else the
        // listing's failure is the one to tell.
        listing.hold.reset();
        if (lister.removeFolder(folder) != 0) note(listing.error, folder);
    };
    enter(path);
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.listing.entries.size()) {
            const std::wstring done = std::move(level.path);
            // The hold goes first: it would keep the folder from being deleted.
            levels.pop_back();
            note(lister.removeFolder(done), done);
            continue;
        }
        const FolderEntry& entry = level.listing.entries[level.next++];
        const std::wstring child = childPath(level.path, entry.name);
        if (entry.folder && !entry.link)
            enter(child);
        else
            note(entry.folder ? lister.removeFolder(child) : lister.removeFile(child), child);
    }
    return first;
}

TreeError walkFolderTree(
    const FolderLister& lister, const std::wstring& root,
    const std::function<bool(const std::wstring& relative, const FolderEntry& entry)>& visit) {
    std::vector<Level> levels;
    FolderListing top = lister.list(root, true);
    if (top.error != 0) return {top.error, root};
    levels.push_back({root, {}, std::move(top), 0});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.listing.entries.size()) {
            levels.pop_back();
            continue;
        }
        const FolderEntry& entry = level.listing.entries[level.next++];
        std::wstring relative = level.relative + entry.name;
        if (!visit(relative, entry)) return {};
        if (!entry.folder || entry.link) continue;
        const std::wstring child = childPath(level.path, entry.name);
        FolderListing listing = lister.list(child, false);
        if (listing.error != 0) return {listing.error, child};
        // level is not used past this point: the push may move it.
        levels.push_back({child, std::move(relative) + L'/', std::move(listing), 0});
    }
    return {};
}

}  // namespace quillarene
