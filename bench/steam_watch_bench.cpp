// Times the Steam download watcher over 500 app manifests in two libraries (a tenth of them
// downloading): the first collect, which reads every manifest, and an unchanged repeat, which
// may only list the folders and look at modification times. Goal: under 200 ms and under 20 ms
// with no manifest read. The floor is a bare listing with modification times of the same
// folders, measured in the same run.
//
//   steam_watch_bench [runs, default 5]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "core/steam/steam_watcher.h"
#include "game_share/pc_files.h"
#include "support/fake_clock.h"

using namespace quillarene;

namespace {

// Fills one manifest. A downloading game gets a byte total of 5,000,000,000 + id with
// 1,000,000,000 already done, so id 1010 has 5000001010 to download; any other game has 0 for
// both. The totals don't fit in 32 bits, hence the ll suffixes.
QString manifest(int id, bool downloading) {
    return QStringLiteral(
               "\"AppState\"\n{\n\t\"appid\"\t\t\"%1\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t"
               "\"Generated Game %1\"\n\t\"StateFlags\"\t\t\"%2\"\n\t\"installdir\"\t\t\"Game%1\"\n"
               "\t\"SizeOnDisk\"\t\t\"41234567890\"\n\t\"buildid\"\t\t\"1234567\"\n\t"
               "\"BytesToDownload\"\t\t\"%3\"\n\t\"BytesDownloaded\"\t\t\"%4\"\n\t\"BytesToStage\""
               "\t\t\"0\"\n\t\"BytesStaged\"\t\t\"0\"\n\t\"InstalledDepots\"\n\t{\n\t\t\"%5\"\n"
               "\t\t{\n\t\t\t\"manifest\"\t\t\"8124929965194586177\"\n\t\t\t\"size\"\t\t"
               "\"41234567890\"\n\t\t}\n\t}\n\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t"
               "\"english\"\n\t}\n}\n")
        .arg(id)
        .arg(downloading ? 1026 : 4)
        .arg(downloading ? 5'000'000'000ll + id : 0)
        .arg(downloading ? 1'000'000'000ll : 0)
        .arg(id + 1);
}

// Taken from nanoseconds because elapsed() gives whole milliseconds, too coarse for the repeat and
// the floor.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that isn't a number reads as 0 and is raised to 1, so the loop below runs at least
    // once.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir root;
    const QStringList libraries = {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"};
    PcFiles files;
    QDir(root.path()).mkpath("C");
    QDir(root.path()).mkpath("D");
    files.mapDrive(u'C', root.path() + "/C");
    files.mapDrive(u'D', root.path() + "/D");
    // Ids 1000 to 1499, alternating between the libraries. Every tenth one is downloading, 50 in
    // all, and as those have an even i they are all in the C: library.
    for (int i = 0; i < 500; ++i) {
        const QString lib = libraries.at(i % 2);
        files.writeFile(lib + QStringLiteral("\\steamapps\\appmanifest_%1.acf").arg(1000 + i),
                        manifest(1000 + i, i % 10 == 0).toUtf8());
    }

    // Start values far above a real time, so the first round replaces them.
    double first = 1e9, repeat = 1e9, floor = 1e9;
    int repeatReads = 0;
    for (int r = 0; r < runs; ++r) {
        test::FakeClock clock;
        // A new watcher each round, so its first collect has no earlier result to build on. The
        // repeat must use this same watcher.
        SteamWatcher watcher({}, files, clock);
        QElapsedTimer t;
        t.start();
        const QJsonObject map = watcher.collectFrom(libraries);
        first = std::min(first, ms(t));
        // 50 is the tenth of the 500 manifests written as downloading. A missing steam or upd
        // value reads as 0 and fails here too, so a fast but wrong collect is never timed as a
        // success.
        if (map.value("steam").toObject().value("upd").toInt() != 50) {
            std::printf("wrong result\n");
            return 1;
        }
        // reads() keeps counting over the watcher's life, so the difference gives the reads of the
        // repeat alone.
        const int readsBefore = watcher.reads();
        t.restart();
        watcher.collectFrom(libraries);
        repeat = std::min(repeat, ms(t));
        // Times keep the best round but reads keep the worst, so a single round that reads a
        // manifest fails the goal.
        repeatReads = std::max(repeatReads, watcher.reads() - readsBefore);

        t.restart();
        // The sum makes use of each modification time, and the check on it after the timing keeps
        // the compiler from dropping the work.
        qint64 sum = 0;
        for (const QString& lib : libraries)
            for (const QFileInfo& f :
                 QDir(files.toLocal(lib + "\\steamapps"))
                     .entryInfoList({"appmanifest_*.acf"}, QDir::Files, QDir::NoSort))
                sum += f.lastModified().toMSecsSinceEpoch();
        floor = std::min(floor, ms(t));
        if (sum == 42) std::printf(" ");
    }
    std::printf("steam watcher, 500 manifests in 2 libraries (best of %d)\n", runs);
    std::printf("  first collect      %8.2f ms  (goal < 200 ms)\n", first);
    std::printf("  unchanged repeat   %8.2f ms  (goal < 20 ms), manifests read: %d\n", repeat,
                repeatReads);
    std::printf("  floor: list + mtime %7.2f ms  repeat/floor %.2f\n", floor, repeat / floor);
    // The floor and the ratio are for information and don't affect the result. The exit code is 1
    // for a missed goal as well as for a wrong result.
    const bool ok = first < 200 && repeat < 20 && repeatReads == 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
