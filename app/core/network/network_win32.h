#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/network/net_tables.h"

namespace quillarene {

// The bytes of MIB_IF_TABLE2 (GetIfTable2), rows included; nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> readIfTable2Win32();

// An iphlpapi table function of the form (buffer, size in/out, order) looked up by name, read
// with room to spare for a table that grows meanwhile, at most three tries.
std::optional<std::vector<std::uint8_t>> readNetTableWin32(const char* function);

// Byte counters of the physical adapters (64-bit), or nothing without an interface table.
std::optional<InterfaceCounters> interfaceCountersWin32();

// The default gateway from GetIpForwardTable, or nothing.
std::optional<std::string> defaultGatewayWin32();

// The first IPv4 address of a name, waiting at most timeoutMs; a dotted address as it is.
std::optional<std::array<std::uint8_t, 4>> resolveIpv4Win32(const std::string& host,
                                                            unsigned timeoutMs = 3000);

using EchoTimes = std::vector<std::optional<std::uint32_t>>;

// Four ICMP echoes, 150 ms apart, each waiting at most 1 s: round trips in milliseconds,
// nothing for a lost one. All four lost when no ICMP handle opens. Blocks; for a worker.
EchoTimes echoBurstWin32(const std::array<std::uint8_t, 4>& address);

using Ipv4Resolver = std::function<std::optional<std::array<std::uint8_t, 4>>(const std::string&)>;

// One burst to a host name or address: a dotted IPv4 address is used as it is, a name goes
// through resolve; no IPv4 address means four lost echoes.
EchoTimes pingHostWin32(
    const std::string& host,
    const Ipv4Resolver& resolve = [](const std::string& h) { return resolveIpv4Win32(h); });

}  // namespace quillarene
