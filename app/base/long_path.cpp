#include "base/long_path.h"

#include <vector>

namespace quillarene {
namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The segments of rest with "." dropped and ".." applied, joined by "\".
std::wstring cleanSegments(std::wstring_view rest) {
    std::vector<std::wstring_view> kept;
    size_t at = 0;
    while (at <= rest.size()) {
        size_t end = at;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        const std::wstring_view segment = rest.substr(at, end - at);
        if (segment == L"..") {
            if (!kept.empty()) kept.pop_back();
        } else if (!segment.empty() && segment != L".") {
            kept.push_back(segment);
        }
        at = end + 1;
    }
    std::wstring joined;
    for (const std::wstring_view segment : kept) {
        if (!joined.empty()) joined += L'\\';
        joined += segment;
    }
    return joined;
}

}  // namespace

std::wstring longPathForm(std::wstring_view path) {
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) &&
        (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3]))
        return std::wstring(path);
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == L':' && isSeparator(path[2]))
        return std::wstring(L"\\\\?\\") + path[0] + L":\\" + cleanSegments(path.substr(3));
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // "\\server\share\...": both names must be there.
        size_t server = 2;
        while (server < path.size() && !isSeparator(path[server])) ++server;
        size_t share = server + 1;
        while (share < path.size() && !isSeparator(path[share])) ++share;
        if (server == 2 || server >= path.size() || share == server + 1) return std::wstring(path);
        std::wstring form = L"\\\\?\\UNC\\";
        form += path.substr(2, server - 2);
        form += L'\\';
        form += path.substr(server + 1, share - server - 1);
        const std::wstring rest = share < path.size() ? cleanSegments(path.substr(share + 1)) : L"";
        if (!rest.empty()) form += L'\\' + rest;
        return form;
    }
    return std::wstring(path);
}

}  // namespace quillarene
