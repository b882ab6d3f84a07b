// The pure readers behind the system sampler and the network probe, as tables of cases.
#include "core/network/net_tables.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <climits>

#include "core/network/network_probe.h"
#include "core/pc/system_figures.h"
#include "core/pc/system_stats.h"
#include "fixtures/net_tables_fixture.h"

namespace quillarene {
namespace {

TEST(IfTable2, RecordedTableParsesRowForRowWithWholeCounters) {
    const auto bytes = fixtures::ifTable2();
    const auto rows = parseIfTable2(bytes.data(), bytes.size());
    ASSERT_EQ(rows.size(), 9u);
    struct Want {
        std::uint32_t index, type, oper;
        bool filter;
        const char* description;
        std::uint64_t in, out;
    };
    const Want want[] = {
        {1, 24, 1, false, "Software Loopback Interface 1", 0, 0},
        {12, 6, 1, false, "Intel(R) Ethernet Connection (7) I219-V", 5123456789012ull,
         98765432109ull},
        {13, 6, 1, true,
         "Intel(R) Ethernet Connection (7) I219-V-WFP Native MAC Layer LightWeight Filter-0000",
         5123456789012ull, 98765432109ull},
        {14, 6, 1, true, "Intel(R) Ethernet Connection (7) I219-V-QoS Packet Scheduler-0000",
         5123456789012ull, 98765432109ull},
        {18, 71, 2, false, "Intel(R) Wi-Fi 6 AX201 160MHz", 0, 0},
        {22, 6, 1, false, "Hyper-V Virtual Ethernet Adapter", 4000000, 3000000},
        {25, 6, 1, false, "TAP-Windows Adapter V9", 1000, 2000},
        {31, 71, 1, false, "Realtek RTL8821CE 802.11ac PCIe Adapter", 7000000000ull, 123456},
        {32, 71, 1, true, "Realtek RTL8821CE 802.11ac PCIe Adapter-Native WiFi Filter Driver-0000",
         7000000000ull, 123456},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].index, want[i].index);
        EXPECT_EQ(rows[i].type, want[i].type);
        EXPECT_EQ(rows[i].operStatus, want[i].oper);
        EXPECT_EQ(rows[i].filter, want[i].filter);
        EXPECT_EQ(rows[i].description, want[i].description);
        EXPECT_EQ(rows[i].inOctets, want[i].in);
        EXPECT_EQ(rows[i].outOctets, want[i].out);
    }
    // Only the Ethernet and the Realtek wireless adapter count: no loopback, filter rows,
    // adapters that are down or virtual.
    const InterfaceCounters expected = {{12, {5123456789012ull, 98765432109ull}},
                                        {31, {7000000000ull, 123456ull}}};
    EXPECT_EQ(countersOf(physicalAdapters(rows)), expected);
}

TEST(IfTable2, ShortOrTruncatedTablesGiveTheWholeRowsOnly) {
    auto bytes = fixtures::ifTable2();
    EXPECT_TRUE(parseIfTable2(bytes.data(), 3).empty());
    EXPECT_TRUE(parseIfTable2(bytes.data(), 8 + 1351).empty());
    EXPECT_EQ(parseIfTable2(bytes.data(), 8 + 1352 * 2 + 100).size(), 2u);
    bytes[0] = 0xff;  // a count far beyond the bytes
    EXPECT_EQ(parseIfTable2(bytes.data(), bytes.size()).size(), 9u);
}

TEST(AdapterFilter, DescriptionsOfVirtualAdaptersAreLeftOut) {
    const std::pair<const char*, bool> cases[] = {
        {"Intel(R) Ethernet Connection I219-V", false},
        {"VirtualBox Host-Only Ethernet Adapter", true},
        {"VMware Virtual Ethernet Adapter for VMnet8", true},
        {"hyper-v virtual switch", true},
        {"vEthernet (Default Switch)", true},
        {"TAP-Windows Adapter V9", true},
        {"TAP adapter", true},
        {"Wintun Userspace Tunnel", true},
        {"Software LOOPBACK Interface", true},
        {"Bluetooth Device (Personal Area Network)", true},
        {"Npcap Loopback Adapter", true},
        {"Cisco AnyConnect VPN Virtual Miniport", true},
        {"My vpn", true},
        {"Metapath Gigabit", false},  // tap inside a word
        {"VPNet Wireless", false},    // vpn inside a word
        {"Realtek PCIe GbE Family Controller", false},
    };
    for (const auto& [description, excluded] : cases)
        EXPECT_EQ(isVirtualAdapter(description), excluded) << description;
}

TEST(AdapterFilter, OnlyEthernetAndWirelessThatAreUpAndNotFilters) {
    struct Case {
        std::uint32_t type, oper;
        bool filter;
        bool kept;
    };
    const Case cases[] = {
        {6, 1, false, true},    {71, 1, false, true}, {24, 1, false, false},
        {131, 1, false, false}, {6, 2, false, false}, {6, 5, false, false},
        {6, 7, false, false},   {6, 1, true, false},  {71, 1, true, false},
    };
    for (const Case& c : cases) {
        IfRow r;
        r.index = 3;
        r.type = c.type;
        r.operStatus = c.oper;
        r.filter = c.filter;
        r.description = "Realtek PCIe GbE Family Controller";
        EXPECT_EQ(physicalAdapters({r}).size(), c.kept ? 1u : 0u)
            << c.type << " " << c.oper << " " << c.filter;
    }
    // A later row with the same index replaces the earlier one.
    IfRow a{7, 6, 1, false, "A", 10, 20}, b{7, 6, 1, false, "B", 30, 40};
    EXPECT_EQ(countersOf({a, b}).at(7), std::make_pair(std::uint64_t(30), std::uint64_t(40)));
}

TEST(InterfaceRates, SixtyFourBitDifferencesOverTheCommonAdapters) {
    struct Case {
        const char* name;
        InterfaceCounters old, now;
        double seconds;
        std::int64_t rx, tx;
    };
    const Case cases[] = {
        {"plain", {{1, {1000, 500}}}, {{1, {3000, 1500}}}, 2.0, 1000, 500},
        {"past 2^32",
         {{1, {4294967000ull, 0}}},
         {{1, {4294967000ull + 496 + 200, 0}}},
         1.0,
         696,
         0},
        {"stepped back counts 0", {{1, {4294967000ull, 900}}}, {{1, {200, 1900}}}, 1.0, 0, 1000},
        {"appeared or vanished",
         {{1, {0, 0}}, {2, {5, 5}}},
         {{1, {10, 10}}, {3, {99, 99}}},
         1.0,
         10,
         10},
        {"two adapters", {{1, {0, 0}}, {2, {0, 0}}}, {{1, {100, 1}}, {2, {200, 2}}}, 1.0, 300, 3},
        {"no time", {{1, {0, 0}}}, {{1, {100, 100}}}, 0.0, 0, 0},
        {"time backwards", {{1, {0, 0}}}, {{1, {100, 100}}}, -1.0, 0, 0},
        {"halves away from zero", {{1, {0, 0}}}, {{1, {5, 3}}}, 2.0, 3, 2},
    };
    for (const Case& c : cases) {
        const ByteRates r = interfaceRates(c.old, c.now, c.seconds);
        EXPECT_EQ(r.rx, c.rx) << c.name;
        EXPECT_EQ(r.tx, c.tx) << c.name;
    }
}

TEST(InterfaceRates, TheMeterMeasuresFromItsPreviousReading) {
    InterfaceRateMeter meter;
    EXPECT_FALSE(meter.update({{1, {1000, 0}}}, 5000));
    const auto same = meter.update({{1, {2000, 0}}}, 5000);  // same millisecond
    ASSERT_TRUE(same);
    EXPECT_EQ(same->rx, 0);
    const auto later = meter.update({{1, {5000, 600}}}, 6500);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->rx, 2000);
    EXPECT_EQ(later->tx, 400);
}

// A forwarding table of (destination, mask, next hop, metric) rows.
std::vector<std::uint8_t> routes(
    std::initializer_list<std::tuple<std::uint32_t, std::uint32_t, std::array<int, 4>, int>> rows,
    std::optional<std::uint32_t> count = std::nullopt) {
    std::vector<std::uint8_t> b(4 + 56 * rows.size(), 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, count.value_or(static_cast<std::uint32_t>(rows.size())));
    std::size_t at = 4;
    for (const auto& [dest, mask, hop, metric] : rows) {
        put(at, dest);
        put(at + 4, mask);
        for (int i = 0; i < 4; ++i) b[at + 12 + i] = static_cast<std::uint8_t>(hop[i]);
        put(at + 36, static_cast<std::uint32_t>(metric));
        at += 56;
    }
    return b;
}

TEST(DefaultGateway, TheDefaultRouteWithTheSmallestMetricWins) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> table;
        std::optional<std::string> gateway;
    };
    const std::vector<Case> cases = {
        {"recorded", fixtures::ipForwardTable(), "10.0.0.1"},
        {"25 beats 35", routes({{0, 0, {192, 168, 1, 1}, 35}, {0, 0, {192, 168, 0, 254}, 25}}),
         "192.168.0.254"},
        {"equal metrics: the first", routes({{0, 0, {10, 1, 1, 1}, 5}, {0, 0, {10, 2, 2, 2}, 5}}),
         "10.1.1.1"},
        {"no default route", routes({{0x0000000a, 0x000000ff, {10, 0, 0, 1}, 1}}), std::nullopt},
        {"on-link default", routes({{0, 0, {0, 0, 0, 0}, 1}}), std::nullopt},
        {"empty", routes({}), std::nullopt},
        {"count beyond the bytes", routes({{0, 0, {172, 16, 0, 1}, 9}}, 40), "172.16.0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultGateway(c.table.data(), c.table.size()), c.gateway) << c.name;
    EXPECT_EQ(defaultGateway(nullptr, 0), std::nullopt);
    const std::uint8_t three[3] = {1, 0, 0};
    EXPECT_EQ(defaultGateway(three, 3), std::nullopt);
}

TEST(Ipv4Text, OnlyFourDottedBytes) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},  {"192.168.1.254", true}, {"256.0.0.1", false}, {"1.2.3", false},
        {"1.2.3.4.5", false}, {"a.b.c.d", false},      {"::1", false},       {"", false},
        {"1.2.3.4 ", false},  {"0001.2.3.4", false},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(parseIpv4(text).has_value(), ok) << text;
    EXPECT_EQ(parseIpv4("10.20.30.40"), (std::array<std::uint8_t, 4>{10, 20, 30, 40}));
}

TEST(CpuMeter, BusyShareSinceThePreviousReading) {
    struct Step {
        std::uint64_t idle, kernel, user;
        std::optional<int> cpu;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"first reading", {{100, 200, 50, std::nullopt}}},
        {"a quarter idle", {{0, 0, 0, std::nullopt}, {250, 800, 200, 75}}},
        {"no processor time moves the baseline",
         {{100, 200, 100, std::nullopt}, {100, 200, 100, std::nullopt}, {150, 300, 100, 50}}},
        {"more idle than total is 0", {{0, 0, 0, std::nullopt}, {500, 100, 0, 0}}},
        {"idle stepped back is 100", {{500, 500, 0, std::nullopt}, {400, 600, 0, 100}}},
        {"halves away from zero", {{0, 0, 0, std::nullopt}, {1, 200, 0, 100}, {2, 400, 0, 100}}},
    };
    for (const Case& c : cases) {
        CpuMeter meter;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(meter.update(s.idle, s.kernel, s.user), s.cpu) << c.name << " step " << i;
        }
    }
    CpuMeter meter;
    meter.update(0, 0, 0);
    EXPECT_EQ(meter.update(3, 200, 0), 99);  // 98.5 rounds up
}

TEST(SystemFigures, MemoryAndDiskUnits) {
    EXPECT_EQ(clampedMemoryLoad(150), 100);
    EXPECT_EQ(clampedMemoryLoad(42), 42);
    EXPECT_EQ(mebibytes(17179869184ull + 1048575), 16384);
    EXPECT_NEAR(gibibytes(1000204886016ull), 931.5134, 1e-4);

    SystemFigures f;
    f.ram = 40;
    f.ramMb = 8192;
    f.diskFree = gibibytes(1000204886016ull);
    f.diskTotal = gibibytes(1000204886016ull);
    f.up = 7200;
    const QJsonObject o = SystemSample::fromFigures(f).toWireJson().toJsonValue().toObject();
    EXPECT_EQ(o.value("diskTotal").toDouble(), 931.5);
    EXPECT_TRUE(o.contains("cpu"));
    EXPECT_TRUE(o.value("cpu").isNull());
}

TEST(PingSummary, MeanOfTheAnsweredEchoes) {
    struct Case {
        EchoList echoes;
        const char* json;
    };
    const Case cases[] = {
        {{std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         R"({"lost":4,"ms":null,"sent":4})"},
        {{3, 4, std::nullopt, 6}, R"({"lost":1,"ms":4,"sent":4})"},
        {{2, 3, 2, 3}, R"({"lost":0,"ms":3,"sent":4})"},  // 2.5 rounds up
        {{}, R"({"lost":0,"ms":null,"sent":0})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QJsonDocument(pingSummary(c.echoes)).toJson(QJsonDocument::Compact), c.json);
}

TEST(PingStat, ReadsBurstSummaries) {
    struct Case {
        const char* json;
        std::optional<PingStat> stat;
    };
    const Case cases[] = {
        {R"({"sent":0,"lost":0})", std::nullopt},
        {R"({"sent":4,"lost":7,"ms":12.7})", PingStat{12, 4, 4}},
        {R"({"sent":4,"lost":1,"ms":4})", PingStat{4, 4, 1}},
        {R"({"sent":4,"lost":4,"ms":null})", PingStat{std::nullopt, 4, 4}},
        {R"({"sent":4,"lost":-2,"ms":"9"})", PingStat{std::nullopt, 4, 0}},
        {R"({"sent":"4","lost":0})", std::nullopt},
        {R"({"sent":4})", std::nullopt},
        {R"({"sent":0.5,"lost":0})", std::nullopt},
        {R"({"sent":-4,"lost":0})", std::nullopt},
        {R"({"sent":1e300,"lost":1e300,"ms":-1e300})", PingStat{INT_MIN, INT_MAX, INT_MAX}},
        {R"([4,1])", std::nullopt},
    };
    for (const Case& c : cases) {
        const QJsonValue v = QJsonDocument::fromJson(QByteArray("[") + c.json + "]").array().at(0);
        EXPECT_EQ(PingStat::fromJson(v), c.stat) << c.json;
    }
    EXPECT_FALSE(PingStat::fromJson(QJsonValue(4)));
    const PingStat p{12, 4, 1};
    EXPECT_EQ(PingStat::fromJson(p.toJson()), p);
    EXPECT_EQ(QJsonDocument(PingStat{std::nullopt, 4, 4}.toJson()).toJson(QJsonDocument::Compact),
              R"({"lost":4,"ms":null,"sent":4})");
}

}  // namespace
}  // namespace quillarene
