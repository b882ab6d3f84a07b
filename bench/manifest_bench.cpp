// Times the two ends of a 300,000-file game manifest: the transfer server's writer (the folder
// walk and the JSON body) and the copier's reader (TransferManifest from that body's text, in
// the pieces the network hands over), each with the peak resident memory of the process that
// runs it (each step in a process of its own). Goal: at most 1 s and 200 MB each.
//
// The game tree is generated once into $QUILLARENE_BENCH_DIR/manifest_game (kept for the next
// run) or into a temporary folder.
//
//   manifest_bench [files, default 300000] [runs, default 3]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "game_share/transfer/shared/manifest_walk.h"
#include "lan/game_transfer.h"
#include "support/process_memory.h"

using namespace quillarene;

namespace {

constexpr int kPerFolder = 100;
constexpr int kSubFolders = 30;

// Makes (or finds, from an earlier run) a game of count small files under root.
bool makeGame(const QString& root, int count) {
    const QString marker = root + ".generated";
    QFile done(marker);
    if (done.open(QIODevice::ReadOnly) && done.readAll().toInt() == count) return true;
    done.close();
    QDir(root).removeRecursively();
    std::printf("generating %d files in %s ...\n", count, qPrintable(root));
    const QByteArray bytes("quillarene manifest bench\n");
    for (int i = 0; i < count; ++i) {
        const int folder = i / kPerFolder;
        const QString dir = QStringLiteral("%1/Data%2/Pack%3")
                                .arg(root)
                                .arg(folder / kSubFolders, 3, 10, QChar(u'0'))
                                .arg(folder % kSubFolders, 2, 10, QChar(u'0'));
        if (i % kPerFolder == 0 && !QDir().mkpath(dir)) return false;
        QFile f(QStringLiteral("%1/asset_%2.bin").arg(dir).arg(i, 6, 10, QChar(u'0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
    }
    return done.open(QIODevice::WriteOnly) && done.write(QByteArray::number(count)) > 0;
}

struct Step {
    double seconds = -1;
    qint64 peakKiB = 0;
};

// Runs this program again for one step, so each step's peak memory is its own.
Step runChild(const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(600000) || child.exitCode() != 0) return {};
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
    if (out.size() != 2) return {};
    return Step{out[0].toDouble(), out[1].toLongLong()};
}

// Child: one step, timed; prints "<seconds> <peak KiB>".
int childStep(const QString& mode, const QString& base, const QString& bodyPath, int maxFiles) {
    QElapsedTimer timer;
    if (mode == QLatin1String("--write")) {
        PcFiles files;
        files.mapDrive(u'D', base + "/manifest_game");
        const ShareableGame game{
            "D:\\Games\\Big", "Big", std::nullopt,
            LaunchSpec{"Data000/Pack00/asset_000000.bin", "", "game", "local"}};
        timer.start();
        const ManifestAnswer answer = writeManifestAnswer(files, game, maxFiles);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (answer.status != 200) return 1;
        QFile out(bodyPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(answer.body) != answer.body.size())
            return 1;
        std::printf("%.4f %lld\n", seconds, quillarene::test::processMemoryKiB("VmHWM"));
        return 0;
    }
    QFile in(bodyPath);
    if (!in.open(QIODevice::ReadOnly)) return 1;
    // In pieces of the size the copier's HTTP client hands over.
    QByteArray piece;
    timer.start();
    const std::optional<TransferManifest> manifest =
        TransferManifest::fromJsonText([&]() -> QByteArrayView {
            piece = in.read(512 * 1024);
            return piece;
        });
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!manifest || manifest->files.size() != maxFiles) return 1;
    std::printf("%.4f %lld\n", seconds, quillarene::test::processMemoryKiB("VmHWM"));
    return 0;
}

void report(const char* name, const Step& s) {
    const double mb = s.peakKiB / 1024.0;
    std::printf("%-34s %7.3f s  peak %6.1f MB   %s\n", name, s.seconds, mb,
                s.seconds <= 1.0 && mb <= 200 ? "within goal" : "MISSES the 1 s / 200 MB goal");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1].startsWith(QLatin1String("--")))
        return childStep(args[1], args[2], args[3], args[4].toInt());

    const int count = args.size() > 1 ? std::max(1, args[1].toInt()) : 300000;
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;

    QTemporaryDir tmp;
    const QString benchDir = qEnvironmentVariable("QUILLARENE_BENCH_DIR");
    const QString base = benchDir.isEmpty() ? tmp.path() : benchDir;
    const QString root = base + "/manifest_game/Games/Big";
    if (!makeGame(root, count)) {
        std::fprintf(stderr, "cannot generate the game under %s\n", qPrintable(root));
        return 1;
    }
    const QString bodyPath = tmp.path() + "/manifest.json";
    const QString files = QString::number(count);

    // Best time and the highest peak over the runs; the first walk also warms the file cache.
    Step writer{1e9, 0}, reader{1e9, 0};
    for (int i = 0; i < runs; ++i) {
        const Step w = runChild({"--write", base, bodyPath, files});
        const Step r = w.seconds < 0 ? Step{} : runChild({"--read", base, bodyPath, files});
        if (w.seconds < 0 || r.seconds < 0) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        writer = {std::min(writer.seconds, w.seconds), std::max(writer.peakKiB, w.peakKiB)};
        reader = {std::min(reader.seconds, r.seconds), std::max(reader.peakKiB, r.peakKiB)};
    }
    std::printf("manifest of %d files, %.1f MB of JSON, best time of %d runs, highest peak\n",
                count, QFileInfo(bodyPath).size() / 1e6, runs);
    report("server writer (walk + JSON)", writer);
    report("reader (text to TransferManifest)", reader);
    return 0;
}
