// Scans a generated PC: 1,000 Steam app manifests in two libraries and 300 uninstall entries
// over the three uninstall keys, with every reg and PowerShell call answered from memory. The
// same manifests are then searched by grep for their names, the standard tool the scan is
// compared with; the ratio is printed at the end.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "game_share/library/local_library.h"
#include "game_share/library/steam_library.h"
#include "support/fake_process_runner.h"

using namespace quillarene;
using namespace quillarene::test;

namespace {

// The even and odd split in BenchPc puts half of these in each library, 500 and 500.
constexpr int kManifests = 1000;
// Must stay at 250 or more: BenchPc gives the first two uninstall keys fixed shares of 150 and 100
// entries and the third key whatever is left.
constexpr int kUninstallEntries = 300;

// Fills one manifest. Every value put in is a plain number, so no inserted text can be taken for a
// later placeholder. The size differs per game: n = 3 gives 3 * 1048576 + 1 = 3145729, and the
// qint64 cast keeps the product from overflowing int once n reaches 2048. The name holds escaped
// quotes and the launcher path doubled backslashes, so the reader has to deal with escapes in the
// text.
QString acf(int appId, int n) {
    return QStringLiteral(
               "\"AppState\"\n{\n\t\"appid\"\t\t\"%1\"\n\t\"universe\"\t\t\"1\"\n"
               "\t\"LauncherPath\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\\\\steam.exe\"\n"
               "\t\"name\"\t\t\"Bench Game %2 \\\"Edition\\\"\"\n\t\"StateFlags\"\t\t\"4\"\n"
               "\t\"installdir\"\t\t\"Bench Game %2\"\n\t\"LastUpdated\"\t\t\"1733914561\"\n"
               "\t\"SizeOnDisk\"\t\t\"%3\"\n\t\"StagingSize\"\t\t\"0\"\n\t\"buildid\"\t\t\"%4\"\n"
               "\t\"LastOwner\"\t\t\"76561198000000000\"\n\t\"InstalledDepots\"\n\t{\n"
               "\t\t\"%5\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"7108329442347654418\"\n"
               "\t\t\t\"size\"\t\t\"%3\"\n\t\t}\n\t}\n\t\"UserConfig\"\n\t{\n"
               "\t\t\"language\"\t\t\"english\"\n\t}\n}\n")
        .arg(appId)
        .arg(n)
        .arg(qint64(n) * 1048576 + 1)
        .arg(16000000 + n)
        .arg(appId + 1);
}

// Builds the text that a recursive reg query prints for one key: a header line for the key, then
// one block per entry, numbered first to first + count - 1. The number goes into the GUID, the
// name and the paths, so callers must pass ranges that don't overlap to keep entries distinct. A
// count of 0 leaves just the header.
QByteArray uninstallDump(const QString& hive, int first, int count) {
    static const char* publishers[] = {"Electronic Arts",       "Valve",
                                       "Notepad++ Team",        "Ubisoft",
                                       "Microsoft Corporation", "CD PROJEKT RED"};
    QString out =
        QStringLiteral("\r\n%1\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\r\n")
            .arg(hive);
    // Entry 10 gets a GUID ending in 000000000010, the publisher at index 10 % 6 = 4 and the size
    // 10 * 4096 = 40960, written in hex as 0xa000.
    for (int n = first; n < first + count; ++n) {
        out +=
            QStringLiteral(
                "\r\n%1\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{%2}\r\n"
                "    DisplayName    REG_SZ    Bench Program %3\r\n"
                "    DisplayVersion    REG_SZ    1.%3.0\r\n"
                "    Publisher    REG_SZ    %4\r\n"
                "    DisplayIcon    REG_SZ    \"C:\\Program Files\\Bench %3\\bench%3.exe\",0\r\n"
                "    InstallLocation    REG_SZ    \"C:\\Program Files\\Bench %3\"\r\n"
                "    UninstallString    REG_SZ    \"C:\\Program Files\\Bench %3\\unins000.exe\"\r\n"
                "    EstimatedSize    REG_DWORD    0x%5\r\n"
                "    NoModify    REG_DWORD    0x1\r\n")
                .arg(hive)
                .arg(QStringLiteral("B4C1A7E2-3F58-4D9A-8E6B-%1").arg(n, 12, 10, QChar(u'0')))
                .arg(n)
                .arg(QLatin1String(publishers[n % 6]))
                .arg(n * 4096, 0, 16);
    }
    return out.toLocal8Bit();
}

// The generated PC that the scans and grep share. root is declared first and so destroyed last;
// its folder, with all that was generated in it, is deleted at that point.
struct BenchPc {
    QTemporaryDir root;
    PcFiles files;
    FakeProcessRunner runner;
    QString manifestDirs[2];

    BenchPc() {
        const QString c = root.path() + QStringLiteral("/C");
        const QString d = root.path() + QStringLiteral("/D");
        manifestDirs[0] = c + QStringLiteral("/Program Files (x86)/Steam/steamapps");
        manifestDirs[1] = d + QStringLiteral("/SteamLibrary/steamapps");
        // The folders have to exist before the first write(), which opens files but creates no
        // folders.
        for (const QString& dir : manifestDirs) QDir().mkpath(dir);
        // Names both libraries by their Windows paths. The second is on D:, so the drive mappings
        // below must agree with these paths and with manifestDirs.
        write(manifestDirs[0] + QStringLiteral("/libraryfolders.vdf"),
              "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files "
              "(x86)\\\\Steam\"\n"
              "\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t}\n}\n");
        // App ids run from 100000 to 109990 in steps of 10, so the depot id in each manifest, app
        // id + 1, never equals another game's app id. Even n go to the C: library, odd n to the D:
        // library.
        for (int n = 0; n < kManifests; ++n) {
            const int appId = 100000 + n * 10;
            write(manifestDirs[n % 2] + QStringLiteral("/appmanifest_%1.acf").arg(appId),
                  acf(appId, n).toUtf8());
        }
        files.mapDrive(u'C', c);
        files.mapDrive(u'D', d);
        files.setEnvironment(QHash<QString, QString>{
            {QStringLiteral("ProgramData"), QStringLiteral("C:\\ProgramData")},
            {QStringLiteral("ProgramFiles(x86)"), QStringLiteral("C:\\Program Files (x86)")},
            {QStringLiteral("WINDIR"), QStringLiteral("C:\\Windows")},
        });

        // scanSteam() and scanLocal() return their count as soon as scan() comes back and run no
        // event loop, so the answers have to arrive within the call.
        runner.setSynchronous(true);
        // The path answered here is the Steam folder whose steamapps was filled above; the two
        // must change together.
        runner.answer(
            QStringLiteral("reg"),
            {QStringLiteral("query"), QStringLiteral("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam"),
             QStringLiteral("/v"), QStringLiteral("InstallPath")},
            finishedWith("\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Valve\\Steam\r\n"
                         "    InstallPath    REG_SZ    C:\\Program Files (x86)\\Steam\r\n"));
        const QString hives[] = {QStringLiteral("HKEY_LOCAL_MACHINE"),
                                 QStringLiteral("HKEY_LOCAL_MACHINE"),
                                 QStringLiteral("HKEY_CURRENT_USER")};
        // Adds up to 300: 150 + 100 + 50. With first moving along, the keys get entries 0 to 149,
        // 150 to 249 and 250 to 299, so no entry is repeated under another key.
        const int counts[] = {150, 100, kUninstallEntries - 250};
        int first = 0;
        for (int k = 0; k < 3; ++k) {
            runner.answer(
                QStringLiteral("reg"),
                {QStringLiteral("query"), reg_keys::kUninstall.at(k), QStringLiteral("/s")},
                finishedWith(uninstallDump(hives[k], first, counts[k])));
            first += counts[k];
        }
        // No output and a result of 1, as reg reports a key that does not exist: this PC has
        // neither GOG nor Ubisoft games.
        runner.answer(QStringLiteral("reg"),
                      {QStringLiteral("query"), reg_keys::kGog, QStringLiteral("/s")},
                      finishedWith({}, 1));
        runner.answer(QStringLiteral("reg"),
                      {QStringLiteral("query"), reg_keys::kUbisoft, QStringLiteral("/s")},
                      finishedWith({}, 1));
        runner.setFallback(finishedWith("[]"));  // the shortcut script
    }

    // Replaces a file that is already there. The file is flushed and closed when f goes out of
    // scope, so it is complete on return.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
};

// Built at the first call rather than at program start, so the QCoreApplication in main() exists
// by then. Later calls reuse the same files and answers.
BenchPc& pc() {
    static BenchPc instance;
    return instance;
}

// Makes a new SteamLibrary for each call, so nothing held in the object carries over from one scan
// to the next. Returns the number of games, or -1 if the scan delivers no list, which keeps a
// failed scan apart from an empty one.
int scanSteam() {
    SteamLibrary steam(pc().runner, pc().files, QStringLiteral("https://cdn.test"));
    int found = 0;
    steam.scan([&](std::optional<QList<LaunchItem>> items) { found = items ? items->size() : -1; });
    return found;
}

// The icons folder lies in the temporary root, so it goes away with the generated PC.
int scanLocal() {
    LocalLibrary local(pc().runner, pc().files, pc().root.path() + QStringLiteral("/icons"));
    int found = 0;
    local.scan([&](const QList<LaunchItem>& items) { found = items.size(); });
    return found;
}

void BM_SteamScan1000Manifests(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(scanSteam());
    // This scan runs after the timed loop and doesn't count in the result. It puts the number of
    // games in the report, where a fast time from a scan that found nothing would show.
    state.counters["games"] = scanSteam();
}
BENCHMARK(BM_SteamScan1000Manifests)->Unit(benchmark::kMillisecond);

void BM_LocalScan300UninstallEntries(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(scanLocal());
    state.counters["items"] = scanLocal();
}
BENCHMARK(BM_LocalScan300UninstallEntries)->Unit(benchmark::kMillisecond);

// One iteration is both scans, one after the other.
void BM_FullLibraryScan(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(scanSteam());
        benchmark::DoNotOptimize(scanLocal());
    }
}
BENCHMARK(BM_FullLibraryScan)->Unit(benchmark::kMillisecond);

// Median of runs of fn, in milliseconds.
template <typename Fn>
double medianMs(int runs, Fn fn) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 15 runs this is index 7, the eighth fastest, so a slow first run doesn't shift the
    // figure. An even number of runs gives the upper of the two middle times. runs must be at
    // least 1, or there is no element to read.
    return times[times.size() / 2];
}

void compareWithGrep() {
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    const double scanMs = medianMs(15, [] { scanSteam(); });
    // Without grep the function ends here, so the local scan figure isn't printed either.
    if (grep.isEmpty()) {
        std::printf("steam scan of %d manifests: %.2f ms (grep not found, no ratio)\n", kManifests,
                    scanMs);
        return;
    }
    // -m1 stops at the first match in each file and --include leaves out libraryfolders.vdf, so
    // 1,000 manifests should give 1,000 lines. QProcess uses no shell, so the quotes around name
    // reach grep as part of the pattern.
    QStringList args = {QStringLiteral("-h"), QStringLiteral("-m1"),
                        QStringLiteral("-i"), QStringLiteral("\"name\""),
                        QStringLiteral("-r"), QStringLiteral("--include=appmanifest_*.acf")};
    args << pc().manifestDirs[0] << pc().manifestDirs[1];
    int lines = 0;
    // The time includes starting the grep process and reading its output. lines keeps the count of
    // the last run.
    const double grepMs = medianMs(15, [&] {
        QProcess p;
        p.start(grep, args);
        p.waitForFinished(60000);
        lines = p.readAllStandardOutput().count('\n');
    });
    // A ratio above 1 means the scan is slower than grep: 30 ms against 20 ms prints 1.50.
    std::printf(
        "steam scan of %d manifests: %.2f ms; grep for their names (%d lines): %.2f ms; "
        "scan/grep ratio %.2f\n",
        kManifests, scanMs, lines, grepMs, scanMs / grepMs);
    const double localMs = medianMs(15, [] { scanLocal(); });
    std::printf("local scan with %d uninstall entries: %.2f ms\n", kUninstallEntries, localMs);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argv; whatever is left over is reported below
    // and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compareWithGrep();
    return 0;
}
