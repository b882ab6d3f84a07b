#include "support/fake_folder_lister.h"

#include <algorithm>
#include <memory>

namespace quillarene::test {
namespace {

std::vector<std::wstring> segmentsOf(const std::wstring& path) {
    std::vector<std::wstring> segments;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t end = std::min(path.find(L'\\', at), path.size());
        if (end > at) segments.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return segments;
}

std::wstring parentOf(const std::wstring& path) {
    const size_t cut = path.rfind(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

std::wstring nameOf(const std::wstring& path) {
    const size_t cut = path.rfind(L'\\');
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

}  // namespace

void FakeFolderLister::attach(const std::wstring& path) {
    const std::wstring parent = parentOf(path);
    if (parent.empty()) return;
    if (!nodes_.count(parent)) addFolder(parent);
    auto& children = nodes_[parent].children;
    const std::wstring name = nameOf(path);
    if (std::find(children.begin(), children.end(), name) == children.end())
        children.push_back(name);
}

void FakeFolderLister::detach(const std::wstring& path) const {
    // A folder's nodes below it go too (only an empty one is ever detached, or a link).
    nodes_.erase(path);
    const auto parent = nodes_.find(parentOf(path));
    if (parent == nodes_.end()) return;
    auto& children = parent->second.children;
    children.erase(std::remove(children.begin(), children.end(), nameOf(path)), children.end());
}

void FakeFolderLister::addFolder(const std::wstring& path) {
    if (nodes_.count(path)) return;
    nodes_[path] = Node{};
    attach(path);
}

void FakeFolderLister::addFile(const std::wstring& path, std::uint64_t size, std::int64_t mtimeMs) {
    nodes_[path] = Node{Kind::file, size, mtimeMs, {}, false, {}};
    attach(path);
}

void FakeFolderLister::addLink(const std::wstring& path, const std::wstring& target, bool folder) {
    nodes_[path] = Node{Kind::link, 0, 0, target, folder, {}};
    attach(path);
}

void FakeFolderLister::replaceByLink(const std::wstring& path, const std::wstring& target) {
    // What was there moves out of reach, as a rename would take it.
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        if (it->first.rfind(path + L'\\', 0) == 0)
            it = nodes_.erase(it);
        else
            ++it;
    }
    addLink(path, target, true);
}

std::vector<std::wstring> FakeFolderLister::names(const std::wstring& folder) const {
    const auto it = nodes_.find(folder);
    return it == nodes_.end() ? std::vector<std::wstring>{} : it->second.children;
}

std::wstring FakeFolderLister::resolve(const std::wstring& path, bool followLast) const {
    const std::vector<std::wstring> segments = segmentsOf(path);
    std::wstring current;
    for (size_t i = 0; i < segments.size(); ++i) {
        current = current.empty() ? segments[i] : current + L'\\' + segments[i];
        const auto it = nodes_.find(current);
        if (it == nodes_.end()) return {};
        const bool last = i + 1 == segments.size();
        int hops = 0;
        for (auto node = it; node->second.kind == Kind::link && (!last || followLast);) {
            if (++hops > 8) return {};
            current = node->second.target;
            node = nodes_.find(current);
            if (node == nodes_.end()) return {};
        }
    }
    return current;
}

unsigned long FakeFolderLister::entry(const std::wstring& path, FolderEntry& out) const {
    calls.push_back(L"entry " + path);
    const std::wstring at = resolve(path, false);
    if (at.empty()) return kMissing;
    const Node& node = nodes_.at(at);
    out.name = nameOf(path);
    out.link = node.kind == Kind::link;
    out.folder = node.kind == Kind::folder || (out.link && node.folderLink);
    out.size = node.size;
    out.mtimeMs = node.mtimeMs;
    return 0;
}

FolderListing FakeFolderLister::list(const std::wstring& folder, bool followLink) const {
    calls.push_back((followLink ? L"list+ " : L"list ") + folder);
    FolderListing listing;
    const std::wstring at = resolve(folder, followLink);
    if (at.empty()) {
        listing.error = kMissing;
    } else if (nodes_.at(at).kind == Kind::link) {
        listing.error = kLinkRefused;
    } else if (nodes_.at(at).kind != Kind::folder) {
        listing.error = kNotFolder;
    } else {
        for (const std::wstring& name : nodes_.at(at).children) {
            const Node& node = nodes_.at(at + L'\\' + name);
            FolderEntry entry;
            entry.name = name;
            entry.link = node.kind == Kind::link;
            entry.folder = node.kind == Kind::folder || (entry.link && node.folderLink);
            entry.size = node.size;
            entry.mtimeMs = node.mtimeMs;
            listing.entries.push_back(entry);
        }
        held_.insert(folder);
        auto* held = &held_;
        listing.hold = std::shared_ptr<void>(new std::wstring(folder), [held](void* p) {
            auto* name = static_cast<std::wstring*>(p);
            held->erase(held->find(*name));
            delete name;
        });
    }
    if (afterList) afterList(folder);
    return listing;
}

unsigned long FakeFolderLister::removeFile(const std::wstring& path) const {
    calls.push_back(L"file " + path);
    heldWhenRemoved[path] = held_;
    const std::wstring at = resolve(path, false);
    if (at.empty()) return kMissing;
    if (const auto it = refuse.find(at); it != refuse.end()) return it->second;
    const Node& node = nodes_.at(at);
    if (node.kind == Kind::folder || (node.kind == Kind::link && node.folderLink)) return kDenied;
    detach(at);
    return 0;
}

unsigned long FakeFolderLister::removeFolder(const std::wstring& path) const {
    calls.push_back(L"folder " + path);
    heldWhenRemoved[path] = held_;
    const std::wstring at = resolve(path, false);
    if (at.empty()) return kMissing;
    if (const auto it = refuse.find(at); it != refuse.end()) return it->second;
    const Node& node = nodes_.at(at);
    if (node.kind == Kind::file || (node.kind == Kind::link && !node.folderLink)) return kNotFolder;
    if (held_.count(path) || held_.count(at)) return kInUse;
    if (node.kind == Kind::folder && !node.children.empty()) return kNotEmpty;
    detach(at);
    return 0;
}

}  // namespace quillarene::test
