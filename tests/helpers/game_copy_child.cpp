// Copies one game from a transfer server on 127.0.0.1 into a local folder with the game
// copier, printing every progress report, then the outcome and this process's peak memory.
//
//   game_copy_child <port> <key> <dst> <token> <target root> [limit MiB/s] [progress ms]
//
// The game lands in <target root>/Game. Exit code 0 when the copy succeeded.
// QUILLARENE_COPY_FLUSH picks how the copy goes to the disk: "system" (the default: this
// build's way), "per-file" (each file flushed before it takes its name, as the Windows build
// does), "batched" (write-back hints and one flush of the file system at the end, as the Linux
// build does) or "none" (to measure what the flush costs). With QUILLARENE_COPY_LOOP_WATCH=1 it
// also prints "loop <µs>": the most CPU time the event loop's thread spent between two of its
// turns.
#include <time.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStorageInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/clock.h"
#include "game_share/transfer/copier/game_copier.h"
#include "support/process_memory.h"

using namespace quillarene;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) return 2;
    const QString root = args[5];
    const qint64 limit = args.size() > 6 ? args[6].toLongLong() : 0;

    CopyCommand command;
    command.job = QStringLiteral("copy_child_job");
    command.key = args[2];
    command.name = QStringLiteral("Game");
    command.src = QStringLiteral("source");
    command.host = QStringLiteral("127.0.0.1");
    command.port = args[1].toLongLong();
    command.tok = args[4];
    command.exp = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    command.act = true;
    command.lim = limit;

    GameCopier::Options options;
    options.dstId = args[3];
    options.files.mapDrive(u'E', root);
    options.freeBytes = [root](const QString&) -> std::optional<qint64> {
        return QStorageInfo(root).bytesAvailable();
    };
    if (args.size() > 7) options.progressEveryMs = args[7].toLongLong();
    const QString flush = qEnvironmentVariable("QUILLARENE_COPY_FLUSH");
    if (flush == QLatin1String("per-file")) options.sync = CopySync::perFile();
    if (flush == QLatin1String("batched")) options.sync = CopySync::batched();
    if (flush == QLatin1String("none")) options.sync = CopySync::none();

    // A timer that fires at every turn of the loop: the CPU time between two of them is what
    // one turn's work cost this thread, however busy the machine is.
    const auto threadCpuUs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
    };
    qint64 lastTurnUs = threadCpuUs();
    qint64 longestTurnUs = 0;
    QTimer turns;
    if (qEnvironmentVariable("QUILLARENE_COPY_LOOP_WATCH") == QLatin1String("1")) {
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const qint64 now = threadCpuUs();
            longestTurnUs = std::max(longestTurnUs, now - lastTurnUs);
            lastTurnUs = now;
        });
        turns.start(0);
    }

    GameCopier copier(options, SystemClock::instance());
    int rc = 1;
    copier.copy(
        command, std::make_shared<CopyCancel>(), [limit] { return limit; },
        [](const CopyProgress& p) {
            std::printf("progress %s %lld %lld\n", qPrintable(p.stage), p.bytes, p.total);
            std::fflush(stdout);
        },
        [](const TransferManifest&) {
            return std::optional<CopyTarget>(CopyTarget{std::nullopt, QStringLiteral("E:\\Game")});
        },
        [] { return false; },
        [&](const CopyOutcome& outcome) {
            if (turns.isActive()) std::printf("loop %lld\n", longestTurnUs);
            std::printf("outcome %d %s %lld\n", outcome.ok ? 1 : 0,
                        qPrintable(outcome.reason.value_or(QStringLiteral("-"))),
                        quillarene::test::processMemoryKiB("VmHWM"));
            std::fflush(stdout);
            rc = outcome.ok ? 0 : 1;
            app.quit();
        });
    app.exec();
    return rc;
}
