#pragma once

#include <optional>
#include <string>
#include <vector>

// Steam's registry values as the account guard reads and writes them through the reg program.
// Plain C++ (no Qt, no Windows headers), so the Windows lane runs the same command lines
// through the real reg.exe.
namespace quillarene::steamreg {

inline const std::wstring kSteamKey = L"HKCU\\Software\\Valve\\Steam";

using Args = std::vector<std::wstring>;

Args query(const std::wstring& key, const std::wstring& name);
// A restore: the account to sign in, then Steam told to remember it.
Args setAutoLoginUser(const std::wstring& account);
Args setRememberPassword(bool remember);
// A wipe: the account forgotten (absent already is fine), then remembering off.
Args deleteAutoLoginUser();

// The value of name in a "reg query" output: a line of optional white space, the name (taken
// literally, any case), white space, REG_ and the type, white space and the value, trimmed.
// Nothing when there is no such line or the value is empty.
std::optional<std::wstring> valueInQueryOutput(const std::wstring& output,
                                               const std::wstring& name);

}  // namespace quillarene::steamreg
