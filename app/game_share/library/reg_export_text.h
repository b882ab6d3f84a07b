#pragma once

// The files "reg export" writes (Registry Editor 5.00: UTF-16 little-endian after a byte-order
// mark), which keep every letter of a value, where "reg query" prints in the console's code
// page and loses those it lacks. Plain C++ (no Qt, no Windows headers), so the Windows lane
// reads what the real reg.exe writes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillarene::regexport {

// One key of the file with its values, name to data, in file order.
struct Key {
    std::u16string path;  // "HKEY_LOCAL_MACHINE\\SOFTWARE\\..."
    std::vector<std::pair<std::u16string, std::u16string>> values;
    bool operator==(const Key&) const = default;
};

// The name "reg query" prints for a key's default value.
inline constexpr std::u16string_view kDefaultName = u"(Default)";

// The file's text, or nothing when the bytes are not UTF-16 little-endian with its mark.
std::optional<std::u16string> fileText(std::string_view bytes);

// The keys of the file's text. Each value's data is as "reg query" prints it: strings (also
// expandable ones) as they are, multi-strings joined by "\0", 32- and 64-bit numbers as "0x"
// and lower-case hexadecimal, anything else as upper-case hexadecimal bytes. Lines that are
// neither a key nor a value are skipped, and so is a value that does not read.
std::vector<Key> parse(std::u16string_view text);

}  // namespace quillarene::regexport
