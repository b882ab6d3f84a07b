/*
 * Checks how the PC's hardware inventory is queried, parsed, cleaned and cached. The parsing tests
 * turn recorded script outputs and short JSON texts into HardwareInfo, while the reader tests run
 * HardwareReader on a fake process runner and clock, so no PowerShell is started. A read tries the
 * cache file first; a usable one younger than seven days answers alone, otherwise the script runs
 * and a non-empty result is written back with the current time. Script output and the cache's "hw"
 * value share one JSON form, so a change to that form touches the parser, the writer and caches
 * already on disk.
 */
#include "core/pc/hardware_reader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "game_share/library/powershell.h"
#include "support/fake_clock.h"
#include "support/fake_process_runner.h"
#include "support/test_files.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::FakeClock;
using test::FakeProcessRunner;

// Outputs of the inventory script as Windows PowerShell 5.1 prints them.
QByteArray recorded(const QString& name) {
    // The directory is a string literal set at build time, so the fixtures are found from whatever
    // folder the tests run in.
    return test::readBytes(
        QStringLiteral(QUILLARENE_TEST_SOURCE_DIR "/core/pc/fixtures/hardware/") + name);
}

// Text that isn't a JSON object turns into an empty object here, so it ends as an empty inventory
// and not as an error.
HardwareInfo parse(const QByteArray& text) {
    return HardwareInfo::fromJson(QJsonDocument::fromJson(text.trimmed()).object());
}

// Cleaning removes the (R) and (TM) marks in all-upper or all-lower case, folds each run of white
// space into one space, trims the ends and cuts to the given length. The no-break space and line
// breaks count as white space. Null becomes the empty string and numbers become their text.
TEST(HardwareClean, MarksSpacesAndLength) {
    struct Case {
        QJsonValue value;
        int max;
        QString clean;
    };
    const std::vector<Case> cases = {
        {QJsonValue("Intel(R) Core(TM) i7-9700K CPU @ 3.60GHz"), 70,
         "Intel Core i7-9700K CPU @ 3.60GHz"},
        {QJsonValue("  AMD Ryzen(tm) 5\t 3600 (r)  "), 70, "AMD Ryzen 5 3600"},
        {QJsonValue("Core(Tm) i3 (TM)"), 70, "Core(Tm) i3"},  // other letter cases stay
        {QJsonValue("a\u00a0\u00a0b\r\nc"), 70, "a b c"},
        {QJsonValue(QJsonValue::Null), 70, ""},
        {QJsonValue(), 70, ""},
        {QJsonValue(3801), 70, "3801"},
        {QJsonValue(2.5), 70, "2.5"},
        {QJsonValue("Samsung SSD 970 EVO Plus 2TB with a very long model text"), 40,
         "Samsung SSD 970 EVO Plus 2TB with a very"},
        {QJsonValue("0123456789"), 10, "0123456789"},
    };
    // The last two cases fix the limit: a 10-character text with a limit of 10 stays whole, and
    // the long disk name keeps exactly its first 40 characters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clean.toStdString());
        EXPECT_EQ(HardwareInfo::clean(c.value, c.max), c.clean);
    }
    // The cut counts UTF-16 code units: an emoji is two.
    EXPECT_EQ(
        HardwareInfo::clean(QJsonValue(QString(39, u'x') + QString::fromUtf8("😀")), 40).size(), 40);
}

TEST(HardwareInfo, ReadsRecordedGamingPc) {
    const HardwareInfo info = parse(recorded("gaming_pc.txt"));
    EXPECT_EQ(info.cpu, QString("AMD Ryzen 7 5800X 8-Core Processor"));
    EXPECT_EQ(info.cores, 8);
    EXPECT_EQ(info.threads, 16);
    EXPECT_EQ(info.mhz, 3801);
    EXPECT_EQ(info.gpus, QStringList{"NVIDIA GeForce RTX 3070"});
    // Memory is counted in binary units, bytes divided by 1024 three times, so 32 GB of modules
    // read as exactly 32.0.
    EXPECT_EQ(info.ramGb, 32.0);
    EXPECT_EQ(info.os, QString("Windows 11 Pro"));
    EXPECT_EQ(info.board, QString("ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING"));
    // The card reader without a card has no size and is left out.
    ASSERT_EQ(info.disks.size(), 2);
    EXPECT_EQ(info.disks[0].name, "Samsung SSD 980 PRO 1TB");
    // Disk sizes, unlike memory, are in decimal gigabytes: 1000202273280 bytes divided by 1e9.
    // Dividing by 1024 three times would give about 931.5.
    EXPECT_DOUBLE_EQ(info.disks[0].sizeGb, 1000.20227328);
    EXPECT_EQ(info.disks[1].name, "ST2000DM008-2FR102");
    EXPECT_FALSE(info.isEmpty());
}

TEST(HardwareInfo, ReadsRecordedOfficePcWithOneDiskAndRepeatedCards) {
    const HardwareInfo info = parse(recorded("office_pc.txt"));
    EXPECT_EQ(info.cpu, QString("Intel Core2 Duo CPU E8400 @ 3.00GHz"));
    // The real card once: the basic and the Parsec adapters and the repeat are dropped.
    EXPECT_EQ(info.gpus, QStringList{"NVIDIA GeForce GTX 1050 Ti"});
    EXPECT_EQ(info.ramGb, 16.0);
    EXPECT_EQ(info.os, QString("Windows 10 Pro"));
    // A single disk table instead of a list.
    ASSERT_EQ(info.disks.size(), 1);
    EXPECT_EQ(info.disks[0].name, "WDC WD5000AAKX-00ERMA0");
    EXPECT_DOUBLE_EQ(info.disks[0].sizeGb, 500.10524928);
}

TEST(HardwareInfo, ReadsRecordedMiniPcWithoutVirtualDisplaysAndSmallDisks) {
    const HardwareInfo info = parse(recorded("mini_pc.txt"));
    EXPECT_EQ(info.cpu, QString("Intel Core i5-10400 CPU @ 2.90GHz"));
    // "Mirage Driver" is expected to stay in the list, so a wider filter for display adapters
    // would fail here.
    EXPECT_EQ(info.gpus, (QStringList{"Intel UHD Graphics 630", "Mirage Driver"}));
    EXPECT_EQ(info.os, QString("Windows 10 Enterprise LTSC"));
    EXPECT_EQ(info.board, QString("Micro-Star International Co., Ltd. MAG B460M MORTAR (MS-7C82)"));
    // A disk of exactly 1 GB is not larger than 1 GB.
    ASSERT_EQ(info.disks.size(), 2);
    EXPECT_EQ(info.disks[0].name, "KINGSTON SA400S37240G");
    EXPECT_EQ(info.disks[1].name, "Mass Storage Device USB Device");
}

TEST(HardwareInfo, EmptyWhenWmiAnsweredNothing) {
    const HardwareInfo info = parse(recorded("wmi_refused.txt"));
    EXPECT_TRUE(info.isEmpty());
    EXPECT_EQ(info, HardwareInfo{});
    // Values of the wrong JSON type, a string or an array, also give the empty inventory, so
    // callers need only the isEmpty check.
    EXPECT_TRUE(HardwareInfo::fromJson(QJsonValue("text")).isEmpty());
    EXPECT_TRUE(HardwareInfo::fromJson(QJsonValue(QJsonArray({1, 2}))).isEmpty());
}

TEST(HardwareInfo, FieldRules) {
    struct Case {
        const char* json;
        // Each case brings its own check, since the cases look at different fields.
        std::function<void(const HardwareInfo&)> check;
    };
    // Each field is judged alone, so a bad value drops that field or entry and nothing else. The
    // cards may come as one string, a list of strings or a list of objects with "n". "Radeon RX
    // 580 " is dropped as a repeat because names are compared after cleaning, and "VIRTUAL card"
    // goes because that word is matched in upper case too.
    const std::vector<Case> cases = {
        {R"({"os":"Microsoft Windows 10 Home for Microsoft Store"})",
         [](const HardwareInfo& i) {
             // Only the "Microsoft " at the start is removed, so the later one in the same name
             // stays. The next case shows that the prefix must match in letter case.
             EXPECT_EQ(i.os, QString("Windows 10 Home for Microsoft Store"));
         }},
        {R"({"os":"microsoft Windows"})",
         [](const HardwareInfo& i) { EXPECT_EQ(i.os, QString("microsoft Windows")); }},
        {R"({"cores":6.9,"threads":0,"mhz":"3600"})",
         [](const HardwareInfo& i) {
             // Fractions are cut, not rounded, so 6.9 cores read as 6. Zero means unknown, and a
             // number written as a string isn't converted.
             EXPECT_EQ(i.cores, 6);
             EXPECT_EQ(i.threads, std::nullopt);
             EXPECT_EQ(i.mhz, std::nullopt);
         }},
        {R"({"ramBytes":0})", [](const HardwareInfo& i) { EXPECT_EQ(i.ramGb, std::nullopt); }},
        {R"({"ramBytes":"17179869184"})",
         [](const HardwareInfo& i) { EXPECT_EQ(i.ramGb, std::nullopt); }},
        {R"({"gpus":"NVIDIA GeForce GTX 960"})",
         [](const HardwareInfo& i) { EXPECT_EQ(i.gpus, QStringList{"NVIDIA GeForce GTX 960"}); }},
        {R"({"gpus":null,"disks":null})",
         [](const HardwareInfo& i) {
             // A null list is read as an empty one, the same as a list with no entries.
             EXPECT_TRUE(i.gpus.isEmpty());
             EXPECT_TRUE(i.disks.isEmpty());
         }},
        {R"({"gpus":[{"n":"Radeon RX 580"},"Radeon RX 580 ",{"x":1},{"n":"VIRTUAL card"}]})",
         [](const HardwareInfo& i) { EXPECT_EQ(i.gpus, QStringList{"Radeon RX 580"}); }},
        {R"({"disks":[{"n":"A","size":2000000000},{"n":"B","size":999999999},{"n":"C"},)"
         R"({"n":"","size":5000000000},"D",{"n":"0123456789012345678901234567890123456789XYZ","size":3e9}]})",
         [](const HardwareInfo& i) {
             // Five entries fall away or shrink: B is one byte under 1 GB, C has no size, one has
             // an empty name and "D" isn't an object. The last one stays with its 43-character
             // name cut to 40, after A with 2000000000 / 1e9 = 2.0.
             ASSERT_EQ(i.disks.size(), 2);
             EXPECT_EQ(i.disks[0], (HardwareDisk{"A", 2.0}));
             EXPECT_EQ(i.disks[1].name, "0123456789012345678901234567890123456789");
         }},
        {R"({"board":" ","cpu":"   "})",
         [](const HardwareInfo& i) {
             // A text of spaces only is empty after cleaning and counts as unknown, not as an
             // empty name.
             EXPECT_EQ(i.board, std::nullopt);
             EXPECT_EQ(i.cpu, std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonDocument doc = QJsonDocument::fromJson(c.json);
        // A typing error in a case's JSON would parse to an empty object and let the checks for
        // missing values pass, so it's caught here first.
        ASSERT_TRUE(doc.isObject());
        c.check(HardwareInfo::fromJson(doc.object()));
    }
}

TEST(HardwareInfo, JsonKeepsTheScriptsFormAndReadsBack) {
    HardwareInfo info;
    info.cpu = "AMD Ryzen 5 3600 6-Core Processor";
    info.cores = 6;
    info.threads = 12;
    info.gpus = {"NVIDIA GeForce RTX 2060", "Intel \"HD\""};
    info.ramGb = 16.0;
    info.os = "Windows 10 Pro";
    info.disks = {{"Samsung SSD 860 EVO 500GB", 500.107862016}, {"A", 2.0}};
    // The text is compared exactly: keys in fixed order, unknown values as null instead of left
    // out, and sizes turned back into bytes. 16.0 becomes 16 * 1073741824 = 17179869184 as a whole
    // number, while disk sizes are multiplied by 1e9 and keep their ".0".
    EXPECT_EQ(info.toJson(),
              R"({"cpu":"AMD Ryzen 5 3600 6-Core Processor","cores":6,"threads":12,"mhz":null,)"
              R"("gpus":["NVIDIA GeForce RTX 2060","Intel \"HD\""],"ramBytes":17179869184,)"
              R"("os":"Windows 10 Pro","board":null,"disks":[{"n":"Samsung SSD 860 EVO 500GB",)"
              R"("size":500107862016.0},{"n":"A","size":2000000000.0}]})");
    // Reading back runs the names through cleaning again, which must leave clean names unchanged
    // for this to hold.
    EXPECT_EQ(parse(info.toJson()), info);
    EXPECT_EQ(HardwareInfo{}.toJson(),
              R"({"cpu":null,"cores":null,"threads":null,"mhz":null,"gpus":[],"ramBytes":null,)"
              R"("os":null,"board":null,"disks":[]})");
}

TEST(HardwareScript, PlainAsciiLinesAskingWmiOnce) {
    const QString script = hardwareScript();
    EXPECT_TRUE(script.endsWith('\n'));
    // The final line break is cut off first, or the split would return an empty tenth line.
    const QStringList lines = script.chopped(1).split('\n');
    // Lines up to index 8 are read below, so a shorter script must stop the test here.
    ASSERT_EQ(lines.size(), 9);
    // Plain ASCII reads the same in the usual Windows code pages, so the script doesn't depend on
    // the PC's language.
    for (QChar c : script) EXPECT_LT(c.unicode(), 0x80);
    EXPECT_FALSE(script.contains('\r'));
    EXPECT_TRUE(lines[0].contains("OutputEncoding"));
    EXPECT_TRUE(lines[1].contains("$ErrorActionPreference = 'SilentlyContinue'"));
    // The count covers the whole script, so a class named a second time, even in another line,
    // fails. Each WMI query costs time on the user's PC.
    for (const char* cls : {"Win32_Processor", "Win32_VideoController", "Win32_PhysicalMemory",
                            "Win32_OperatingSystem", "Win32_BaseBoard", "Win32_DiskDrive"})
        EXPECT_EQ(script.count(QLatin1String(cls)), 1) << cls;
    EXPECT_TRUE(lines[4].contains("Measure-Object -Property Capacity -Sum"));
    // ConvertTo-Json stops at depth 2 by default and writes deeper objects as plain strings, so
    // the depth is given explicitly for the nested lists. Compressing keeps the JSON free of
    // layout line breaks.
    EXPECT_TRUE(lines[8].endsWith("| ConvertTo-Json -Compress -Depth 4"));
}

class HardwareReaderTest : public ::testing::Test {
protected:
    // The "data" folder doesn't exist when a test begins, so the reader has to create it before
    // its first write.
    QString cacheFile() const { return dir.filePath("data/hardware.json"); }
    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }
    void writeCache(const QByteArray& json) { ASSERT_TRUE(test::writeBytes(cacheFile(), json)); }
    // Stamps the cache relative to the fake clock; a negative age gives a stamp in the future. The
    // default inventory differs from the answers given to the runner, so the CPU name tells
    // whether the cache or the query was used.
    void writeCacheAged(qint64 ageMs, const QByteArray& hw = recorded("gaming_pc.txt").trimmed()) {
        writeCache("{\"at\":" + QByteArray::number(nowMs() - ageMs) + ",\"hw\":" + hw + "}");
    }
    // Answers only calls to "powershell", whatever their arguments are; the tests check those
    // separately.
    void answerWith(ProcessResult result) {
        runner.answerWhen([](const QString& p, const QStringList&) { return p == "powershell"; },
                          [result](const QString&, const QStringList&) { return result; });
    }
    // Builds a new reader for each call, so nothing can be remembered in memory and a repeated
    // result must come from the cache file. If no answer arrives the test is marked failed and an
    // empty inventory is returned.
    HardwareInfo read() {
        HardwareReader reader(cacheFile(), clock, runner);
        std::optional<HardwareInfo> out;
        reader.read([&](const HardwareInfo& info) { out = info; });
        EXPECT_TRUE(test::waitUntil([&] { return out.has_value(); }));
        return out.value_or(HardwareInfo{});
    }

    QTemporaryDir dir;
    FakeClock clock;
    FakeProcessRunner runner;
};

TEST_F(HardwareReaderTest, QueriesOnceThenServesTheCache) {
    answerWith(test::finishedWith(recorded("office_pc.txt")));
    const HardwareInfo first = read();
    EXPECT_EQ(first.cpu, QString("Intel Core2 Duo CPU E8400 @ 3.00GHz"));
    ASSERT_EQ(runner.calls().size(), 1);
    const auto& call = runner.calls()[0];
    EXPECT_EQ(call.program, "powershell");
    EXPECT_EQ(call.arguments, psArguments(hardwareScript()));
    // The query may take up to 40 s before it counts as failed.
    EXPECT_EQ(call.timeoutMs, 40000);

    // The cache holds the time of writing and the inventory in the script's form.
    const QJsonObject cache = QJsonDocument::fromJson(test::readBytes(cacheFile())).object();
    EXPECT_EQ(cache.value("at").toVariant().toLongLong(), nowMs());
    // The 16.0 of the parsed inventory is stored as bytes again, 16 * 1073741824, so the cache can
    // be parsed like script output.
    EXPECT_EQ(cache.value("hw").toObject().value("ramBytes").toVariant().toLongLong(),
              17179869184LL);

    // Six days are still inside the seven-day limit, so the second read must not start a process.
    clock.advance(6LL * 24 * 3600 * 1000);
    EXPECT_EQ(read(), first);
    EXPECT_EQ(runner.calls().size(), 1);  // no second query
}

TEST_F(HardwareReaderTest, CacheAgeDecides) {
    struct Case {
        const char* what;
        qint64 ageMs;
        bool query;
    };
    const qint64 day = 24LL * 3600 * 1000;
    // A cache is used while 0 <= age < 7 days. Both edges are tested to the millisecond: 7 days
    // less 1 ms is served, exactly 7 days is not, and neither is an age of -1 ms.
    const std::vector<Case> cases = {
        {"six days", 6 * day, false},
        {"just written", 0, false},
        {"a moment short of seven days", 7 * day - 1, false},
        {"seven days", 7 * day, true},
        {"eight days", 8 * day, true},
        // The PC's clock was set back: a stamp from the future proves nothing about the age.
        {"a day in the future", -day, true},
        {"a millisecond in the future", -1, true},
    };
    answerWith(test::finishedWith(recorded("mini_pc.txt")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The runner is shared by all cases, so its call list is emptied to count only this case's
        // query.
        runner.clearCalls();
        writeCacheAged(c.ageMs);
        const HardwareInfo info = read();
        EXPECT_EQ(runner.calls().size(), c.query ? 1 : 0);
        EXPECT_EQ(info.cpu, c.query ? QString("Intel Core i5-10400 CPU @ 2.90GHz")
                                    : QString("AMD Ryzen 7 5800X 8-Core Processor"));
        if (c.query) {
            const QJsonObject cache =
                QJsonDocument::fromJson(test::readBytes(cacheFile())).object();
            // The query replaces the old or future stamp with the present time, so the next read
            // can use the cache again.
            EXPECT_EQ(cache.value("at").toVariant().toLongLong(), nowMs());
        }
    }
}

TEST_F(HardwareReaderTest, UnusableCachesLeadToAQuery) {
    const QByteArray hw = recorded("gaming_pc.txt").trimmed();
    // In order: no stamp, a stamp given as a string, an inventory with nothing known, no
    // inventory, a stamp far beyond a 64-bit integer, an array, and text that isn't JSON. The
    // stamps that are valid are all fresh, so age can't be the reason for the query.
    const std::vector<QByteArray> caches = {
        "{\"hw\":" + hw + "}",
        "{\"at\":\"" + QByteArray::number(nowMs()) + "\",\"hw\":" + hw + "}",
        "{\"at\":" + QByteArray::number(nowMs()) +
            ",\"hw\":" + recorded("wmi_refused.txt").trimmed() + "}",
        "{\"at\":" + QByteArray::number(nowMs()) + "}",
        "{\"at\":1e300,\"hw\":" + hw + "}",
        "[1,2]",
        "not json",
    };
    answerWith(test::finishedWith(recorded("office_pc.txt")));
    for (const QByteArray& cache : caches) {
        SCOPED_TRACE(cache.left(60).toStdString());
        runner.clearCalls();
        writeCache(cache);
        // The usable inventories in these caches name another CPU, so this name can only come from
        // the query.
        EXPECT_EQ(read().cpu, QString("Intel Core2 Duo CPU E8400 @ 3.00GHz"));
        EXPECT_EQ(runner.calls().size(), 1);
    }
}

TEST_F(HardwareReaderTest, AFailedQueryGivesTheEmptyInventoryAndWritesNothing) {
    struct Case {
        const char* what;
        ProcessResult result;
    };
    const std::vector<Case> cases = {
        {"no powershell", test::notStarted()},
        {"past 40 s", test::timedOut()},
        {"no output", test::finishedWith("\r\n", 0)},
        {"not json", test::finishedWith("Get-CimInstance : Access denied\r\n", 1)},
        {"nothing known", test::finishedWith(recorded("wmi_refused.txt"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new runner per case answers every call with that case's result and starts with an
        // empty call list.
        FakeProcessRunner fresh;
        fresh.setFallback(c.result);
        HardwareReader reader(cacheFile(), clock, fresh);
        std::optional<HardwareInfo> out;
        reader.read([&](const HardwareInfo& info) { out = info; });
        ASSERT_TRUE(test::waitUntil([&] { return out.has_value(); }));
        EXPECT_TRUE(out->isEmpty());
        // An empty inventory in the cache would hide the hardware for days, so after a failure the
        // file stays absent and a later read asks again. No case writes it, so the check holds
        // through the whole loop.
        EXPECT_FALSE(QFile::exists(cacheFile()));
        // One call means the reader doesn't repeat a failed query by itself.
        EXPECT_EQ(fresh.calls().size(), 1);
    }
}

}  // namespace
}  // namespace quillarene
