/*
 * Reads the Windows interface and route tables as bytes and sends bursts of ICMP echoes. The
 * tables are copied out of the system's structures and handed to the portable parsers, whose
 * offsets are checked against the SDK at compile time. A ping uses an IPv4 literal directly or
 * asks the given resolver for an address, then sends its echoes one after another. Failures come
 * back as empty optionals or empty echo slots, not as error codes.
 */
#include "core/network/network_win32.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <netioapi.h>
// clang-format on

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace quillarene {

// The offsets the pure parsers read must be those of the SDK's structures.
static_assert(offsetof(MIB_IF_TABLE2, Table) == if_row2::kTableRows);
static_assert(sizeof(MIB_IF_ROW2) == if_row2::kSize);
static_assert(offsetof(MIB_IF_ROW2, InterfaceIndex) == if_row2::kIndex);
static_assert(offsetof(MIB_IF_ROW2, Description) == if_row2::kDescription);
static_assert(sizeof(MIB_IF_ROW2::Description) / sizeof(WCHAR) == if_row2::kDescriptionUnits);
static_assert(offsetof(MIB_IF_ROW2, Type) == if_row2::kType);
static_assert(offsetof(MIB_IF_ROW2, InterfaceAndOperStatusFlags) == if_row2::kFlags);
static_assert(offsetof(MIB_IF_ROW2, OperStatus) == if_row2::kOperStatus);
static_assert(offsetof(MIB_IF_ROW2, InOctets) == if_row2::kInOctets);
static_assert(offsetof(MIB_IF_ROW2, OutOctets) == if_row2::kOutOctets);
// The adapter filter compares against these portable constants, so their values are checked as
// well as the offsets.
static_assert(IfOperStatusUp == kIfOperStatusUp);
static_assert(IF_TYPE_ETHERNET_CSMACD == kIfTypeEthernet && IF_TYPE_IEEE80211 == kIfTypeWireless);
static_assert(offsetof(MIB_IPFORWARDTABLE, table) == forward_row::kTableRows);
static_assert(sizeof(MIB_IPFORWARDROW) == forward_row::kSize);
static_assert(offsetof(MIB_IPFORWARDROW, dwForwardDest) == forward_row::kDestination);
static_assert(offsetof(MIB_IPFORWARDROW, dwForwardMask) == forward_row::kMask);
static_assert(offsetof(MIB_IPFORWARDROW, dwForwardNextHop) == forward_row::kNextHop);
static_assert(offsetof(MIB_IPFORWARDROW, dwForwardMetric1) == forward_row::kMetric1);

namespace {

// Room for rows added between the call that asks for the size and the one that reads the table.
constexpr DWORD kSpareBytes = 4096;
constexpr int kEchoes = 4;
constexpr DWORD kEchoTimeoutMs = 1000;
constexpr DWORD kEchoGapMs = 150;
constexpr WORD kRequestSize = 32;
// Has to hold an ICMP_ECHO_REPLY, the 32 echoed bytes and the 8 bytes of a possible ICMP error.
constexpr DWORD kReplySize = 256;

// GetIfTable2 allocates the table itself; this owner frees it on each way out, including when
// copying the bytes throws.
struct MibTable {
    PMIB_IF_TABLE2 table = nullptr;
    ~MibTable() {
        if (table) FreeMibTable(table);
    }
};

// Closes the handle on each return from the burst; null and INVALID_HANDLE_VALUE both count as not
// open.
struct IcmpHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~IcmpHandle() {
        if (handle && handle != INVALID_HANDLE_VALUE) IcmpCloseHandle(handle);
    }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> readIfTable2Win32() {
    try {
        MibTable t;
        if (GetIfTable2(&t.table) != NO_ERROR || !t.table) return std::nullopt;
        // GetIfTable2 reports no byte size, so it is worked out from the row count: two rows make
        // 8 + 2 * 1352 = 2712 bytes.
        const std::size_t size =
            offsetof(MIB_IF_TABLE2, Table) + std::size_t(t.table->NumEntries) * sizeof(MIB_IF_ROW2);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(t.table);
        return std::vector<std::uint8_t>(bytes, bytes + size);
    } catch (...) {
        return std::nullopt;
    }
}

// The function must be an iphlpapi export taking a buffer, a size pointer and a sort flag, because
// its address is cast to that signature unchecked.
std::optional<std::vector<std::uint8_t>> readNetTableWin32(const char* function) {
    using TableFn = DWORD(WINAPI*)(void*, ULONG*, BOOL);
    HMODULE module = GetModuleHandleW(L"iphlpapi.dll");
    if (!module) module = LoadLibraryW(L"iphlpapi.dll");
    if (!module) return std::nullopt;
    const auto fn =
        reinterpret_cast<TableFn>(reinterpret_cast<void*>(GetProcAddress(module, function)));
    if (!fn) return std::nullopt;
    try {
        ULONG size = 0;
        // Without a buffer the call fails but stores the size it needs, which is why its result is
        // ignored.
        fn(nullptr, &size, FALSE);
        // The table may outgrow the buffer between calls. A failed attempt leaves the newly needed
        // size in size, and the next one allocates that plus the spare bytes.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::vector<std::uint8_t> buffer(std::size_t(size) + kSpareBytes, 0);
            size = static_cast<ULONG>(buffer.size());
            const DWORD result = fn(buffer.data(), &size, FALSE);
            if (result == NO_ERROR) {
                // Capped so that the resize can shrink the buffer but not extend it.
                buffer.resize(std::min<std::size_t>(size, buffer.size()));
                return buffer;
            }
            if (result != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
        }
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<InterfaceCounters> interfaceCountersWin32() {
    const auto table = readIfTable2Win32();
    if (!table) return std::nullopt;
    // Filtering comes before counting, because traffic through a VPN or virtual adapter can also
    // pass a physical one and would be counted twice.
    return countersOf(physicalAdapters(parseIfTable2(table->data(), table->size())));
}

std::optional<std::string> defaultGatewayWin32() {
    const auto table = readNetTableWin32("GetIpForwardTable");
    if (!table) return std::nullopt;
    return defaultGateway(table->data(), table->size());
}

// A literal returns at once without a thread. Otherwise the caller blocks for about timeoutMs at
// most, and a failed lookup and a late one both give nothing.
std::optional<std::array<std::uint8_t, 4>> resolveIpv4Win32(const std::string& host,
                                                            unsigned timeoutMs) {
    if (const auto literal = parseIpv4(host)) return literal;
    // getaddrinfo has no time-out of its own: it runs on a thread that may outlive the wait.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<std::array<std::uint8_t, 4>> address;
    };
    // Shared with the thread, which after a time-out still locks the mutex and stores its result
    // when this call has long returned. The host is captured by copy for the same reason.
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host] {
            std::optional<std::array<std::uint8_t, 4>> found;
            WSADATA wsa{};
            // getaddrinfo needs Winsock started on Windows. Start-ups are counted per process, so
            // the matching WSACleanup does not end Winsock for other users.
            if (WSAStartup(MAKEWORD(2, 2), &wsa) == 0) {
                addrinfo hints{};
                hints.ai_family = AF_INET;
                addrinfo* result = nullptr;
                if (getaddrinfo(host.c_str(), nullptr, &hints, &result) == 0) {
                    for (addrinfo* a = result; a; a = a->ai_next) {
                        if (a->ai_family != AF_INET || !a->ai_addr) continue;
                        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
                        std::array<std::uint8_t, 4> bytes{};
                        // sin_addr is already in network order, so a plain copy puts the first
                        // dotted part in bytes[0].
                        std::memcpy(bytes.data(), &in->sin_addr, 4);
                        found = bytes;
                        break;
                    }
                    freeaddrinfo(result);
                }
                WSACleanup();
            }
            // Address and flag change under one lock, so the waiting side cannot see finished
            // without its result.
            std::lock_guard lock(lookup->mutex);
            lookup->address = found;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (...) {
        return std::nullopt;
    }
    std::unique_lock lock(lookup->mutex);
    // The predicate covers both a lookup that finished before the wait began and a spurious
    // wake-up.
    lookup->done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return lookup->finished; });
    return lookup->finished ? lookup->address : std::nullopt;
}

// Returns four slots whatever happens; an echo that fails leaves its slot empty and so counts as
// lost. With no answers the burst takes about 4 * 1000 + 3 * 150 = 4450 ms, so it must stay off
// the UI thread.
EchoTimes echoBurstWin32(const std::array<std::uint8_t, 4>& address) {
    EchoTimes times(kEchoes);
    IcmpHandle icmp;
    icmp.handle = IcmpCreateFile();
    if (!icmp.handle || icmp.handle == INVALID_HANDLE_VALUE) return times;
    std::vector<std::uint8_t> request(kRequestSize, 0);
    std::vector<std::uint8_t> reply(kReplySize, 0);
    // The address in network order as it lies in memory.
    IPAddr destination = 0;
    std::memcpy(&destination, address.data(), 4);
    for (int i = 0; i < kEchoes; ++i) {
        if (i > 0) Sleep(kEchoGapMs);
        // Cleared so that nothing from the previous reply can be read as this one's.
        std::fill(reply.begin(), reply.end(), 0);
        const DWORD n = IcmpSendEcho(icmp.handle, destination, request.data(), kRequestSize,
                                     nullptr, reply.data(), kReplySize, kEchoTimeoutMs);
        if (n < 1) continue;
        const auto* echo = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data());
        // A reply can also report an error, such as an unreachable host, so having received one
        // does not prove that the target answered.
        if (echo->Status != IP_SUCCESS) continue;
        times[i] = echo->RoundTripTime;
    }
    return times;
}

// A host without an address yields four lost echoes rather than an error, so its summary reads
// sent 4, lost 4. With an empty resolver, literals alone can be pinged.
EchoTimes pingHostWin32(const std::string& host, const Ipv4Resolver& resolve) {
    std::optional<std::array<std::uint8_t, 4>> address = parseIpv4(host);
    if (!address && resolve) address = resolve(host);
    if (!address) return EchoTimes(kEchoes);
    return echoBurstWin32(*address);
}

}  // namespace quillarene
