/*
 * Turns raw interface and route tables into adapter counters, byte rates and a gateway address,
 * and sums up ping results. Fields are read at fixed offsets, and a row is used if it fits whole
 * in the buffer, so a short buffer gives fewer rows. For rates, rows are parsed, filtered to
 * physical adapters and reduced to counters by interface index; InterfaceRateMeter then compares a
 * reading with the one before it.
 */
#include "core/network/net_tables.h"

#include <charconv>
#include <cmath>
#include <regex>

namespace quillarene {
namespace {

// Assembles the value byte by byte in little-endian order, so p needs no alignment and the host's
// byte order does not matter: 01 02 00 00 gives 513.
std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t u64(const std::uint8_t* p) { return u32(p) | std::uint64_t(u32(p + 4)) << 32; }

// Writes one to four bytes depending on the range of c: U+20AC takes the three-byte branch and
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A zero-terminated UTF-16 field of at most `units` code units; a lone surrogate becomes U+FFFD.
std::string utf16Field(const std::uint8_t* p, std::size_t units) {
    std::string out;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = char32_t(p[2 * i]) | char32_t(p[2 * i + 1]) << 8;
        if (c == 0) break;
        // The bound on i keeps the low half from being read past the field; a high surrogate in
        // the last unit falls to the branch below and is replaced.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const char32_t low = char32_t(p[2 * i + 2]) | char32_t(p[2 * i + 3]) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra increment
                // skips the low half just used.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                // The following unit is not consumed, so it is decoded on its own in the next
                // round.
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    const auto first = out.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of(" \t\r\n\v\f");
    return out.substr(first, last - first + 1);
}

std::int64_t roundHalfAway(double v) { return static_cast<std::int64_t>(std::round(v)); }

}  // namespace

std::vector<IfRow> parseIfTable2(const std::uint8_t* data, std::size_t size) {
    std::vector<IfRow> rows;
    if (!data || size < 4) return rows;
    const std::uint32_t count = u32(data);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = if_row2::kTableRows + if_row2::kSize * i;
        // The count in the buffer is not relied on alone: with 2000 bytes and a count of 2, the
        // first row ends at 1360 and the second would end at 2712, so one row is returned.
        if (at + if_row2::kSize > size) break;
        const std::uint8_t* row = data + at;
        IfRow r;
        r.index = u32(row + if_row2::kIndex);
        r.type = u32(row + if_row2::kType);
        r.operStatus = u32(row + if_row2::kOperStatus);
        r.filter = (row[if_row2::kFlags] & if_row2::kFilterInterfaceBit) != 0;
        r.description = utf16Field(row + if_row2::kDescription, if_row2::kDescriptionUnits);
        r.inOctets = u64(row + if_row2::kInOctets);
        r.outOctets = u64(row + if_row2::kOutOctets);
        rows.push_back(std::move(r));
    }
    return rows;
}

bool isVirtualAdapter(std::string_view description) {
    // Static, so the costly compilation happens once, on the first call. The word boundaries
    // around tap and vpn keep a word like "staple" from matching.
    static const std::regex pattern(
        R"(virtual|vmware|hyper-v|vethernet|\btap\b|tap-windows|wintun|\bvpn\b|loopback|bluetooth|npcap)",
        std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
    return std::regex_search(description.begin(), description.end(), pattern);
}

std::vector<IfRow> physicalAdapters(const std::vector<IfRow>& rows) {
    std::vector<IfRow> kept;
    for (const IfRow& r : rows) {
        if (r.type != kIfTypeEthernet && r.type != kIfTypeWireless) continue;
        if (r.operStatus != kIfOperStatusUp || r.filter) continue;
        if (isVirtualAdapter(r.description)) continue;
        kept.push_back(r);
    }
    return kept;
}

InterfaceCounters countersOf(const std::vector<IfRow>& rows) {
    InterfaceCounters counters;
    for (const IfRow& r : rows) counters[r.index] = {r.inOctets, r.outOctets};
    return counters;
}

ByteRates interfaceRates(const InterfaceCounters& old, const InterfaceCounters& now,
                         double seconds) {
    // Written as a negation so that a NaN interval is turned away along with zero and negative
    // ones.
    if (!(seconds > 0)) return {};
    std::uint64_t rx = 0, tx = 0;
    for (const auto& [index, counters] : now) {
        const auto before = old.find(index);
        // An adapter that has just appeared has no baseline; counting its whole total would show
        // up as a false peak.
        if (before == old.end()) continue;
        // 64-bit counters do not wrap; one that stepped back was reset and says nothing.
        if (counters.first >= before->second.first) rx += counters.first - before->second.first;
        if (counters.second >= before->second.second) tx += counters.second - before->second.second;
    }
    // Differences are summed over the adapters first and rounded once: 1501 bytes in 2 seconds is
    // 750.5, which becomes 751.
    return {roundHalfAway(static_cast<double>(rx) / seconds),
            roundHalfAway(static_cast<double>(tx) / seconds)};
}

std::optional<ByteRates> InterfaceRateMeter::update(InterfaceCounters counters,
                                                    std::int64_t monotonicMs) {
    std::optional<ByteRates> rates;
    if (prev_ && prevAtMs_)
        rates = interfaceRates(*prev_, counters,
                               static_cast<double>(monotonicMs - *prevAtMs_) / 1000.0);
    // Replaced even when no rates came out, so the next interval starts at this reading. The move
    // has to follow interfaceRates, which still reads counters.
    prev_ = std::move(counters);
    prevAtMs_ = monotonicMs;
    return rates;
}

std::optional<std::string> defaultGateway(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 4) return std::nullopt;
    const std::uint32_t count = u32(data);
    const std::uint8_t* best = nullptr;
    std::uint32_t bestMetric = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = forward_row::kTableRows + forward_row::kSize * i;
        if (at + forward_row::kSize > size) break;
        const std::uint8_t* row = data + at;
        // A default route has zero destination and zero mask. One with a zero next hop names no
        // gateway, so it is passed over whatever its metric.
        if (u32(row + forward_row::kDestination) != 0 || u32(row + forward_row::kMask) != 0 ||
            u32(row + forward_row::kNextHop) == 0)
            continue;
        const std::uint32_t metric = u32(row + forward_row::kMetric1);
        // The null check on best accepts the first candidate with any metric; the initial zero in
        // bestMetric is not compared.
        if (!best || metric < bestMetric) {
            best = row;
            bestMetric = metric;
        }
    }
    if (!best) return std::nullopt;
    // The hop lies in network order, so its bytes print in sequence: C0 A8 01 01 is 192.168.1.1.
    const std::uint8_t* hop = best + forward_row::kNextHop;
    return std::to_string(hop[0]) + '.' + std::to_string(hop[1]) + '.' + std::to_string(hop[2]) +
           '.' + std::to_string(hop[3]);
}

std::optional<std::array<std::uint8_t, 4>> parseIpv4(std::string_view text) {
    std::array<std::uint8_t, 4> out{};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9') return std::nullopt;
        const char* start = p;
        unsigned value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        // The length limit refuses a part like 0001, whose value alone would pass; 001 is accepted
        // and read as decimal 1.
        if (ec != std::errc() || value > 255 || next - start > 3) return std::nullopt;
        p = next;
        out[i] = static_cast<std::uint8_t>(value);
    }
    // Text left after the fourth part, such as a port or a fifth number, makes the whole address
    // invalid.
    if (p != end) return std::nullopt;
    return out;
}

// Lost echoes count in sent but not in the mean: 10, nothing, 20 and 21 give sent 4, lost 1 and ms
// 17. With no answers ms stays empty, which also avoids dividing by zero.
EchoSummary summarizeEchoes(const std::vector<std::optional<std::uint32_t>>& echoes) {
    EchoSummary s;
    s.sent = static_cast<int>(echoes.size());
    std::uint64_t sum = 0;
    int answered = 0;
    for (const auto& e : echoes)
        if (e) {
            sum += *e;
            ++answered;
        }
    s.lost = s.sent - answered;
    if (answered > 0) s.ms = roundHalfAway(static_cast<double>(sum) / answered);
    return s;
}

}  // namespace quillarene
