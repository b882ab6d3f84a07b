#include "game_share/library/reg_export_text.h"

#include <cstdint>

namespace quillarene::regexport {
namespace {

bool blank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view trimmed(std::u16string_view s) {
    while (!s.empty() && (blank(s.front()) || s.front() == u'\r')) s.remove_prefix(1);
    while (!s.empty() && (blank(s.back()) || s.back() == u'\r')) s.remove_suffix(1);
    return s;
}

bool keyLine(std::u16string_view line) {
    return line.size() >= 2 && line.front() == u'[' && line.back() == u']';
}

std::vector<std::u16string_view> lines(std::u16string_view text) {
    std::vector<std::u16string_view> out;
    while (!text.empty()) {
        const size_t end = text.find(u'\n');
        std::u16string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::u16string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// A quoted text from at (just after its opening quote) with \\ and \" undone; at ends just
// after the closing quote. Nothing when the quote does not close.
std::optional<std::u16string> quoted(std::u16string_view s, size_t& at) {
    std::u16string out;
    while (at < s.size()) {
        const char16_t c = s[at++];
        if (c == u'"') return out;
        if (c == u'\\' && at < s.size() && (s[at] == u'\\' || s[at] == u'"')) {
            out += s[at++];
            continue;
        }
        out += c;
    }
    return std::nullopt;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// "01,a2,..." (blanks and line continuations already gone).
std::optional<std::vector<std::uint8_t>> hexBytes(std::u16string_view s) {
    std::vector<std::uint8_t> bytes;
    s = trimmed(s);
    while (!s.empty()) {
        if (s.size() < 2) return std::nullopt;
        const int high = hexDigit(s[0]);
        const int low = hexDigit(s[1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        s.remove_prefix(2);
        s = trimmed(s);
        if (s.empty()) break;
        if (s.front() != u',') return std::nullopt;
        s.remove_prefix(1);
        s = trimmed(s);
    }
    return bytes;
}

std::u16string utf16Of(const std::vector<std::uint8_t>& bytes) {
    std::u16string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return out;
}

std::u16string hexNumber(std::uint64_t n) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string digits;
    do {
        digits.insert(digits.begin(), kDigits[n % 16]);
        n /= 16;
    } while (n != 0);
    return u"0x" + digits;
}

std::u16string upperHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    for (const std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::optional<std::uint64_t> littleEndian(const std::vector<std::uint8_t>& bytes, size_t size) {
    if (bytes.size() != size) return std::nullopt;
    std::uint64_t n = 0;
    for (size_t i = size; i-- > 0;) n = (n << 8) | bytes[i];
    return n;
}

// The data after "name=", as reg query prints it.
std::optional<std::u16string> valueData(std::u16string_view s) {
    s = trimmed(s);
    if (!s.empty() && s.front() == u'"') {
        size_t at = 1;
        auto text = quoted(s, at);
        if (!text || !trimmed(s.substr(at)).empty()) return std::nullopt;
        return text;
    }
    if (s.substr(0, 6) == u"dword:") {
        const std::u16string_view digits = trimmed(s.substr(6));
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        std::uint64_t n = 0;
        for (const char16_t c : digits) {
            const int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            n = n * 16 + std::uint64_t(d);
        }
        return hexNumber(n);
    }
    if (s.substr(0, 3) != u"hex") return std::nullopt;
    s.remove_prefix(3);
    std::u16string type;
    if (!s.empty() && s.front() == u'(') {
        const size_t close = s.find(u')');
        if (close == std::u16string_view::npos) return std::nullopt;
        type = std::u16string(s.substr(1, close - 1));
        s.remove_prefix(close + 1);
    }
    if (s.empty() || s.front() != u':') return std::nullopt;
    const auto bytes = hexBytes(s.substr(1));
    if (!bytes) return std::nullopt;
    if (type == u"1" || type == u"2") {  // REG_SZ, REG_EXPAND_SZ
        std::u16string text = utf16Of(*bytes);
        while (!text.empty() && text.back() == u'\0') text.pop_back();
        return text;
    }
    if (type == u"7") {  // REG_MULTI_SZ: strings ended by a NUL each, the list by another
        std::u16string text = utf16Of(*bytes);
        while (!text.empty() && text.back() == u'\0') text.pop_back();
        std::u16string joined;
        for (const char16_t c : text) {
            if (c == u'\0')
                joined += u"\\0";
            else
                joined += c;
        }
        return joined;
    }
    if (type == u"4") {  // REG_DWORD written as bytes
        if (const auto n = littleEndian(*bytes, 4)) return hexNumber(*n);
        return std::nullopt;
    }
    if (type == u"b") {  // REG_QWORD
        if (const auto n = littleEndian(*bytes, 8)) return hexNumber(*n);
        return std::nullopt;
    }
    return upperHex(*bytes);
}

}  // namespace

std::optional<std::u16string> fileText(std::string_view bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return std::nullopt;
    std::u16string text;
    text.reserve((bytes.size() - 2) / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

std::vector<Key> parse(std::u16string_view text) {
    const std::vector<std::u16string_view> all = lines(text);
    std::vector<Key> keys;
    for (size_t i = 0; i < all.size(); ++i) {
        const std::u16string_view line = trimmed(all[i]);
        if (keyLine(line)) {
            keys.push_back(Key{std::u16string(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        if (keys.empty() || line.empty() || (line.front() != u'"' && line.front() != u'@'))
            continue;
        // The value's whole text: hex data goes on over lines that end with a backslash, and a
        // string holding a line break goes on until its quote closes.
        std::u16string value(all[i]);
        size_t at = 0;
        std::u16string name;
        const size_t start = value.find_first_not_of(u" \t");
        if (value[start] == u'@') {
            name = std::u16string(kDefaultName);
            at = start + 1;
        } else {
            at = start + 1;
            auto quotedName = quoted(value, at);
            if (!quotedName) continue;
            name = std::move(*quotedName);
        }
        while (at < value.size() && blank(value[at])) ++at;
        if (at >= value.size() || value[at] != u'=') continue;
        ++at;
        std::u16string rest = value.substr(at);
        const std::u16string_view head = trimmed(rest);
        if (!head.empty() && head.front() == u'"') {
            const size_t open = rest.find(u'"') + 1;
            for (;;) {
                size_t end = open;
                if (quoted(rest, end) || i + 1 >= all.size() || keyLine(trimmed(all[i + 1]))) break;
                rest += u"\r\n";
                rest += all[++i];
            }
        } else {
            while (!trimmed(rest).empty() && trimmed(rest).back() == u'\\' && i + 1 < all.size()) {
                std::u16string_view kept = trimmed(rest);
                kept.remove_suffix(1);
                rest = std::u16string(kept) + std::u16string(trimmed(all[++i]));
            }
        }
        if (auto parsed = valueData(rest))
            keys.back().values.emplace_back(name, std::move(*parsed));
    }
    return keys;
}

}  // namespace quillarene::regexport
