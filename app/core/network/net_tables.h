#pragma once

// Plain C++ (no Qt, no Windows): the IP Helper tables as bytes, read the way Windows lays them
// out, and the figures made from them. Shared by the Windows probe and its tests on both lanes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillarene {

// MIB_IF_TABLE2 (GetIfTable2), little-endian: a 32-bit row count, rows of MIB_IF_ROW2 from
// offset 8 (the rows are 8-byte aligned).
namespace if_row2 {
inline constexpr std::size_t kTableRows = 8;
inline constexpr std::size_t kSize = 1352;
inline constexpr std::size_t kIndex = 8;          // InterfaceIndex, 32 bits
inline constexpr std::size_t kDescription = 542;  // Description, UTF-16, 257 units
inline constexpr std::size_t kDescriptionUnits = 257;
inline constexpr std::size_t kType = 1128;   // Type, 32 bits
inline constexpr std::size_t kFlags = 1152;  // InterfaceAndOperStatusFlags, one byte
inline constexpr std::uint8_t kFilterInterfaceBit = 0x02;
inline constexpr std::size_t kOperStatus = 1156;  // OperStatus, 32 bits
inline constexpr std::size_t kInOctets = 1208;    // 64 bits
inline constexpr std::size_t kOutOctets = 1280;   // 64 bits
}  // namespace if_row2

// MIB_IPFORWARDTABLE (GetIpForwardTable): a 32-bit row count, rows of 56 bytes from offset 4.
namespace forward_row {
inline constexpr std::size_t kTableRows = 4;
inline constexpr std::size_t kSize = 56;
inline constexpr std::size_t kDestination = 0;
inline constexpr std::size_t kMask = 4;
inline constexpr std::size_t kNextHop = 12;  // network byte order
inline constexpr std::size_t kMetric1 = 36;
}  // namespace forward_row

// One row of the interface table.
struct IfRow {
    std::uint32_t index = 0;
    std::uint32_t type = 0;
    std::uint32_t operStatus = 0;
    bool filter = false;      // a filter driver's view of another interface
    std::string description;  // UTF-8
    std::uint64_t inOctets = 0;
    std::uint64_t outOctets = 0;
};

inline constexpr std::uint32_t kIfTypeEthernet = 6;
inline constexpr std::uint32_t kIfTypeWireless = 71;
inline constexpr std::uint32_t kIfOperStatusUp = 1;

std::vector<IfRow> parseIfTable2(const std::uint8_t* data, std::size_t size);

// Virtual, VPN, tunnel, capture and loopback adapters, by their description.
bool isVirtualAdapter(std::string_view description);

// The rows that count: Ethernet or wireless, up, not a filter row, not a virtual adapter.
std::vector<IfRow> physicalAdapters(const std::vector<IfRow>& rows);

// Interface index to (received, sent) byte counters.
using InterfaceCounters = std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>>;
InterfaceCounters countersOf(const std::vector<IfRow>& rows);

struct ByteRates {
    std::int64_t rx = 0;  // bytes per second
    std::int64_t tx = 0;
};

// Over adapters present in both readings; a counter that went backwards (adapter reset)
// counts 0. No time passed: (0, 0).
ByteRates interfaceRates(const InterfaceCounters& old, const InterfaceCounters& now,
                         double seconds);

// Keeps the last reading; the interval comes from the monotonic clock so a wall-clock
// correction neither zeroes nor inflates the rates.
class InterfaceRateMeter {
public:
    // The rates since the previous reading, or nothing on the first.
    std::optional<ByteRates> update(InterfaceCounters counters, std::int64_t monotonicMs);

private:
    std::optional<InterfaceCounters> prev_;
    std::optional<std::int64_t> prevAtMs_;
};

// Dotted-decimal next hop of the default route with the smallest metric (the first of equal
// ones), or nothing.
std::optional<std::string> defaultGateway(const std::uint8_t* data, std::size_t size);

// An IPv4 address in dotted-decimal form, or nothing.
std::optional<std::array<std::uint8_t, 4>> parseIpv4(std::string_view text);

struct EchoSummary {
    std::optional<std::int64_t> ms;  // mean of the answered round trips
    int sent = 0;
    int lost = 0;
};
EchoSummary summarizeEchoes(const std::vector<std::optional<std::uint32_t>>& echoes);

}  // namespace quillarene
