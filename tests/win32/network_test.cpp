#include "core/network/network_win32.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "fixtures/net_tables_fixture.h"

namespace quillarene {
namespace {

TEST(NetworkWin32, ParsesTheSystemInterfaceTableRowForRow) {
    const auto bytes = readIfTable2Win32();
    ASSERT_TRUE(bytes);
    const auto rows = parseIfTable2(bytes->data(), bytes->size());

    PMIB_IF_TABLE2 table = nullptr;
    ASSERT_EQ(GetIfTable2(&table), static_cast<DWORD>(NO_ERROR));
    ASSERT_EQ(rows.size(), table->NumEntries);
    bool sawLoopback = false;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        EXPECT_EQ(rows[i].index, row.InterfaceIndex);
        EXPECT_EQ(rows[i].type, row.Type);
        EXPECT_EQ(rows[i].operStatus, static_cast<std::uint32_t>(row.OperStatus));
        EXPECT_EQ(rows[i].filter, row.InterfaceAndOperStatusFlags.FilterInterface != 0);
        // Counters are taken whole: a loopback under load passes 2^32 within hours.
        EXPECT_LE(rows[i].inOctets, row.InOctets);
        EXPECT_LE(rows[i].outOctets, row.OutOctets);
        if (row.Type == IF_TYPE_SOFTWARE_LOOPBACK) sawLoopback = true;
    }
    FreeMibTable(table);
    EXPECT_TRUE(sawLoopback);
}

TEST(NetworkWin32, CountersLeaveOutLoopback) {
    const auto bytes = readIfTable2Win32();
    ASSERT_TRUE(bytes);
    const auto rows = parseIfTable2(bytes->data(), bytes->size());
    const auto counters = interfaceCountersWin32();
    ASSERT_TRUE(counters);
    for (const IfRow& r : rows) {
        if (r.type == IF_TYPE_SOFTWARE_LOOPBACK || r.filter) {
            EXPECT_FALSE(counters->count(r.index)) << r.description;
        }
    }
}

TEST(NetworkWin32, RecordedTablesParseAsTheStructuresLayThemOut) {
    const auto bytes = fixtures::ifTable2();
    const auto* table = reinterpret_cast<const MIB_IF_TABLE2*>(bytes.data());
    const auto rows = parseIfTable2(bytes.data(), bytes.size());
    ASSERT_EQ(rows.size(), table->NumEntries);
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        EXPECT_EQ(rows[i].index, table->Table[i].InterfaceIndex);
        EXPECT_EQ(rows[i].inOctets, table->Table[i].InOctets);
        EXPECT_EQ(rows[i].outOctets, table->Table[i].OutOctets);
        EXPECT_EQ(rows[i].filter, table->Table[i].InterfaceAndOperStatusFlags.FilterInterface != 0);
    }
    const auto counters = countersOf(physicalAdapters(rows));
    const InterfaceCounters expected = {{12, {5123456789012ull, 98765432109ull}},
                                        {31, {7000000000ull, 123456ull}}};
    EXPECT_EQ(counters, expected);

    const auto routes = fixtures::ipForwardTable();
    EXPECT_EQ(defaultGateway(routes.data(), routes.size()), "10.0.0.1");
}

TEST(NetworkWin32, TheRouteTableReadsAndNamesAnyGatewayInDottedForm) {
    const auto table = readNetTableWin32("GetIpForwardTable");
    ASSERT_TRUE(table);
    ASSERT_GE(table->size(), 4u);
    std::uint32_t count = 0;
    std::memcpy(&count, table->data(), 4);
    EXPECT_GE(table->size(), 4 + 56 * std::size_t(count));
    if (const auto gateway = defaultGatewayWin32()) {
        EXPECT_TRUE(parseIpv4(*gateway)) << *gateway;
    }
    EXPECT_FALSE(readNetTableWin32("NoSuchTableFunction"));
}

TEST(NetworkWin32, FourEchoesAnsweredByLoopback) {
    const EchoTimes times = echoBurstWin32({127, 0, 0, 1});
    ASSERT_EQ(times.size(), 4u);
    for (const auto& t : times) {
        ASSERT_TRUE(t);
        EXPECT_LT(*t, 1000u);
    }
    const EchoSummary s = summarizeEchoes(times);
    EXPECT_EQ(s.sent, 4);
    EXPECT_EQ(s.lost, 0);
    EXPECT_TRUE(s.ms);
}

TEST(NetworkWin32, AHostGoesThroughTheInjectedResolverAndNoAddressLosesAllFour) {
    std::atomic<int> asked{0};
    const Ipv4Resolver toLoopback = [&](const std::string& host) {
        ++asked;
        EXPECT_EQ(host, "gateway.cafe");
        return std::optional<std::array<std::uint8_t, 4>>({127, 0, 0, 1});
    };
    const EchoTimes answered = pingHostWin32("gateway.cafe", toLoopback);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(summarizeEchoes(answered).lost, 0);

    const EchoTimes literal = pingHostWin32("127.0.0.1", toLoopback);
    EXPECT_EQ(asked, 1);  // an address needs no look-up
    EXPECT_EQ(summarizeEchoes(literal).lost, 0);

    const Ipv4Resolver nothing = [](const std::string&) {
        return std::optional<std::array<std::uint8_t, 4>>();
    };
    const EchoTimes lost = pingHostWin32("nowhere.invalid", nothing);
    ASSERT_EQ(lost.size(), 4u);
    EXPECT_EQ(summarizeEchoes(lost).lost, 4);
    EXPECT_EQ(summarizeEchoes(pingHostWin32("::1", nothing)).lost, 4);
}

TEST(NetworkWin32, ASecondReadingASecondLaterCarriesRates) {
    InterfaceRateMeter meter;
    const auto first = interfaceCountersWin32();
    ASSERT_TRUE(first);
    EXPECT_FALSE(meter.update(*first, static_cast<std::int64_t>(GetTickCount64())));
    Sleep(1000);
    const auto second = interfaceCountersWin32();
    ASSERT_TRUE(second);
    const auto rates = meter.update(*second, static_cast<std::int64_t>(GetTickCount64()));
    ASSERT_TRUE(rates);
    EXPECT_GE(rates->rx, 0);
    EXPECT_GE(rates->tx, 0);
}

}  // namespace
}  // namespace quillarene
