/*
 * Builds the argument lists that read, add and delete Steam's registry values, and finds a value
 * in the text a query prints. Nothing here runs a program. valueInQueryOutput cuts the output into
 * lines and valueInLine matches them one at a time.
 */
#include "core/steam/steam_reg_steps.h"

#include <cwctype>

namespace quillarene::steamreg {
namespace {

bool space(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }
bool word(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0 || c == L'_'; }
wchar_t lower(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }

bool startsWithNoCase(const std::wstring& text, size_t at, const std::wstring& prefix) {
    // The subtraction cannot wrap, because the callers pass a position no greater than the text's
    // length.
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[at + i]) != lower(prefix[i])) return false;
    return true;
}

std::optional<std::wstring> valueInLine(const std::wstring& line, const std::wstring& name) {
    size_t i = 0;
    while (i < line.size() && space(line[i])) ++i;
    if (!startsWithNoCase(line, i, name)) return std::nullopt;
    i += name.size();
    const size_t gap = i;
    while (i < line.size() && space(line[i])) ++i;
    // White space must follow the name, so a search for AutoLogin does not match a line for
    // AutoLoginUser.
    if (i == gap || !startsWithNoCase(line, i, L"REG_")) return std::nullopt;
    i += 4;
    const size_t type = i;
    while (i < line.size() && word(line[i])) ++i;
    if (i == type) return std::nullopt;
    const size_t gap2 = i;
    while (i < line.size() && space(line[i])) ++i;
    if (i == gap2) return std::nullopt;
    // Only the ends are trimmed, so a value with spaces inside stays whole: "Name  REG_SZ  a b  "
    // gives "a b".
    size_t end = line.size();
    while (end > i && space(line[end - 1])) --end;
    if (end == i) return std::nullopt;
    return line.substr(i, end - i);
}

}  // namespace

Args query(const std::wstring& key, const std::wstring& name) {
    return {L"query", key, L"/v", name};
}

Args setAutoLoginUser(const std::wstring& account) {
    // With /f the reg program overwrites an existing value without asking, so it does not wait for
    // an answer.
    return {L"add", kSteamKey, L"/v", L"AutoLoginUser", L"/t", L"REG_SZ", L"/d", account, L"/f"};
}

Args setRememberPassword(bool remember) {
    return {L"add", kSteamKey,    L"/v", L"RememberPassword",
            L"/t",  L"REG_DWORD", L"/d", remember ? L"1" : L"0",
            L"/f"};
}

Args deleteAutoLoginUser() { return {L"delete", kSteamKey, L"/v", L"AutoLoginUser", L"/f"}; }

std::optional<std::wstring> valueInQueryOutput(const std::wstring& output,
                                               const std::wstring& name) {
    size_t start = 0;
    while (start <= output.size()) {
        size_t end = output.find(L'\n', start);
        if (end == std::wstring::npos) end = output.size();
        std::wstring line = output.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // The first line of the name decides, as a search line by line does.
        if (auto value = valueInLine(line, name)) return value;
        // The last line may lack a line break. Empty output is one empty line, which matches no
        // name, and ends here.
        if (end == output.size()) break;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace quillarene::steamreg
