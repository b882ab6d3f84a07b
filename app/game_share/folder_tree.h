#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillarene {

// One entry of a folder as the file system lists it.
struct FolderEntry {
    std::wstring name;
    bool folder = false;
    // A link of any kind (on Windows a reparse point: a junction, a symbolic link): it is
    // removed as itself and never entered, whatever it points to.
    bool link = false;
    std::uint64_t size = 0;
    std::int64_t mtimeMs = 0;  // last write, milliseconds since the Unix epoch
};

// One folder's entries ("." and ".." left out). While hold lives the folder stays in its
// place (it cannot be moved away, nor put back as a link), so the paths below it name what
// was listed.
struct FolderListing {
    unsigned long error = 0;
    std::vector<FolderEntry> entries;
    std::shared_ptr<void> hold;
};

// The file system calls that removals and walks make, so that both can run over a stand-in.
// Errors are the system's own codes, 0 for none.
class FolderLister {
public:
    virtual ~FolderLister() = default;
    // What is at path itself (a link is told as a link, not followed).
    virtual unsigned long entry(const std::wstring& path, FolderEntry& out) const = 0;
    // Lists folder. A folder that is a link is refused unless followLink.
    virtual FolderListing list(const std::wstring& folder, bool followLink) const = 0;
    // Deletes a file, or a link that is not a folder link.
    virtual unsigned long removeFile(const std::wstring& path) const = 0;
    // Deletes an empty folder, or a folder link itself.
    virtual unsigned long removeFolder(const std::wstring& path) const = 0;
    // True for the codes that say nothing is there.
    virtual bool missing(unsigned long error) const = 0;
};

// The first failure of a removal or a walk, and the path it met.
struct TreeError {
    unsigned long code = 0;
    std::wstring path;

    bool failed() const { return code != 0; }
};

// Deletes path: a file, a link (itself, never what it points to), or a folder with everything
// in it; the paths below it are path, "\\" and the names. Nothing there is no error. A
// failure does not stop the rest from going; the first is given back.
TreeError removeFolderTree(const FolderLister& lister, const std::wstring& path);

// Calls visit for every entry under root (root followed when it is a link, nothing below it
// followed): each folder in its listing order, a sub-folder's entries right after the
// sub-folder itself; relative joins the names with "/". A link is visited, never entered.
// visit returns false to end the walk there. A folder that cannot be listed ends the walk
// with its error.
TreeError walkFolderTree(
    const FolderLister& lister, const std::wstring& root,
    const std::function<bool(const std::wstring& relative, const FolderEntry& entry)>& visit);

}  // namespace quillarene
