// Copies one generated game folder (one big file and many small ones) over loopback three
// ways and prints each rate over the total bytes:
//   ours:   the game transfer server, fetched by the game copier (a child process, so its
//           peak memory is its own), which puts the copy on the disk before it is done; once
//           more flushing as the Windows build does (each file before it takes its name), and
//           once with no flush at all, to show what each costs (target: the Windows pattern
//           within 1.3x of the time without a flush);
//   curl:   the game transfer server, fetched by three parallel curl processes;
//   nginx:  nginx serving the same folder, fetched by the same three curl processes.
// Every copy is checked against the source's SHA-256 sums before its rate counts. Each way
// also shows the CPU time (user + system) its client and its server spent per GB: the client
// processes' from getrusage of the children, our server's from getrusage of this process,
// nginx's (one process, no master) from its /proc entry.
//
//   transfer_bench [big file MiB, default 1536] [small files, default 20000] [runs, default 1]
//
// QUILLARENE_BENCH_DIR picks the folder for the fixture and the copies (default: the system
// temporary folder); it needs about three times the fixture's size free.

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>

#include "base/platform.h"
#include "game_share/transfer/server/transfer_server.h"
#include "support/game_fixture.h"
#include "support/shared_game_source.h"

using namespace quillarene;
using quillarene::test::FixtureFile;

namespace {

const QString kSource = QStringLiteral("bench-source");
const QString kDst = QStringLiteral("bench-dest");
const QString kKey = QStringLiteral("local:bench");
const QByteArray kSecret = QByteArray(32, '\x5a');
constexpr int kStreams = 3;

QString token() {
    const qint64 expiry = QDateTime::currentMSecsSinceEpoch() + 24 * 3600 * 1000;
    return quillarene::test::hubTransferToken(kSource, kDst, kKey, expiry, kSecret,
                                              QStringLiteral("bench_token_01"));
}

// CPU seconds, user + system, of this process or of its children that have ended.
double cpuSeconds(int who) {
    rusage use{};
    getrusage(who, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of a running process, read from /proc/<pid>/stat.
double processCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold blanks, start at state (field 3).
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// CPU spent by one way of copying: its client processes and its server.
struct Cpu {
    double client = 0;
    double server = 0;
};

// Waits for every process without blocking the event loop the server runs on.
bool waitAll(const std::vector<std::unique_ptr<QProcess>>& processes, int timeoutMs) {
    QEventLoop loop;
    auto running = [&] {
        return std::any_of(processes.begin(), processes.end(),
                           [](const auto& p) { return p->state() != QProcess::NotRunning; });
    };
    for (const auto& p : processes)
        QObject::connect(p.get(), &QProcess::finished, &loop, [&] {
            if (!running()) loop.quit();
        });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (running()) loop.exec();
    bool ok = true;
    for (const auto& p : processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
            ok = false;
        }
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            std::fprintf(stderr, "%s failed (%d): %s\n", qPrintable(p->program()), p->exitCode(),
                         p->readAllStandardError().left(2000).constData());
            ok = false;
        }
    }
    return ok;
}

// Three lists of about equal bytes, biggest files placed first.
std::vector<QList<FixtureFile>> split(QList<FixtureFile> files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const FixtureFile& a, const FixtureFile& b) { return a.size > b.size; });
    std::vector<QList<FixtureFile>> lists(kStreams);
    std::vector<qint64> bytes(kStreams, 0);
    for (const FixtureFile& f : files) {
        const size_t i = size_t(std::min_element(bytes.begin(), bytes.end()) - bytes.begin());
        lists[i].append(f);
        bytes[i] += f.size + 1;
    }
    return lists;
}

// Seconds for three curl processes to fetch every file into dest, or a negative number.
double curlCopy(const QString& curl, const QString& work, const QList<FixtureFile>& files,
                const std::function<QString(const QString& path)>& urlOf,
                const QStringList& extraLines, const QString& dest) {
    const std::vector<QList<FixtureFile>> lists = split(files);
    std::vector<std::unique_ptr<QProcess>> processes;
    QStringList configs;
    for (int i = 0; i < kStreams; ++i) {
        if (lists[size_t(i)].isEmpty()) continue;
        const QString config = work + QStringLiteral("/curl-%1.conf").arg(i);
        QFile out(config);
        if (!out.open(QIODevice::WriteOnly)) return -1;
        QByteArray text = "silent\nshow-error\nfail\ncreate-dirs\n";
        for (const QString& line : extraLines) text += line.toUtf8() + "\n";
        for (const FixtureFile& f : lists[size_t(i)])
            text += "url = \"" + urlOf(f.path).toUtf8() + "\"\noutput = \"" +
                    (dest + "/" + f.path).toUtf8() + "\"\n";
        out.write(text);
        configs.append(config);
    }
    // Empty bodies leave no file behind with some curl versions; the copy needs them.
    for (const FixtureFile& f : files)
        if (f.size == 0) {
            QDir().mkpath(QFileInfo(dest + "/" + f.path).absolutePath());
            QFile empty(dest + "/" + f.path);
            if (!empty.open(QIODevice::WriteOnly)) return -1;
        }
    QElapsedTimer timer;
    timer.start();
    for (const QString& config : configs) {
        auto p = std::make_unique<QProcess>();
        p->start(curl, {"-K", config});
        processes.push_back(std::move(p));
    }
    if (!waitAll(processes, 1800 * 1000)) return -1;
    return timer.nsecsElapsed() / 1e9;
}

struct CopierRun {
    double seconds = -1;
    qint64 peakKiB = 0;
};

// flush: how the copy goes to the disk, as the copy child names it ("system", "per-file",
// "none").
CopierRun copierCopy(const QString& child, quint16 port, const QString& tok,
                     const QString& destRoot, const QString& flush) {
    std::vector<std::unique_ptr<QProcess>> processes;
    processes.push_back(std::make_unique<QProcess>());
    QProcess& p = *processes.back();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLARENE_COPY_FLUSH"), flush);
    p.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    p.start(child, {QString::number(port), kKey, kDst, tok, destRoot});
    if (!waitAll(processes, 1800 * 1000)) return {};
    CopierRun run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("outcome ")) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.value(1) != "1") return {};
            run.peakKiB = parts.value(3).toLongLong();
        }
    return run;
}

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// nginx in the foreground with everything it writes kept under work.
class Nginx {
public:
    bool start(const QString& nginx, const QString& work, const QString& root) {
        port_ = freePort();
        const QString conf = work + "/nginx.conf";
        QByteArray text = "daemon off;\nworker_processes 1;\npid " +
                          (work + "/nginx.pid").toUtf8() + ";\nerror_log " +
                          (work + "/nginx-error.log").toUtf8() + " warn;\n";
        if (geteuid() == 0) text += "user root;\n";  // the workers must read the temp folder
        // One process that serves, so its CPU time can be read off its /proc entry.
        text += "master_process off;\n";
        text += "events { worker_connections 64; }\nhttp {\n  access_log off;\n";
        text += "  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 1000000;\n";
        text += "  default_type application/octet-stream;\n";
        for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            text += QByteArray("  ") + t + "_temp_path " + (work + "/nginx-" + t).toUtf8() + ";\n";
        text += "  server {\n    listen 127.0.0.1:" + QByteArray::number(port_) + ";\n    root " +
                root.toUtf8() + ";\n  }\n}\n";
        QFile out(conf);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) return false;
        out.close();
        process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(nginx, {"-p", work, "-c", conf, "-e", work + "/nginx-error.log"});
        if (!process_.waitForStarted(5000)) return false;
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port_);
            if (socket.waitForConnected(100)) return true;
            if (process_.state() == QProcess::NotRunning) break;
            QThread::msleep(50);
        }
        QFile log(work + "/nginx-error.log");
        if (log.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "%s\n", log.readAll().left(2000).constData());
        return false;
    }
    quint16 port() const { return port_; }
    double cpuSeconds() const { return processCpuSeconds(process_.processId()); }
    ~Nginx() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }

private:
    QProcess process_;
    quint16 port_ = 0;
};

bool sameTree(const std::map<QString, QByteArray>& source, const QString& dest) {
    const std::map<QString, QByteArray> copy = quillarene::test::folderChecksums(dest);
    if (copy == source) return true;
    int shown = 0;
    for (const auto& [path, hash] : source) {
        const auto it = copy.find(path);
        if ((it == copy.end() || it->second != hash) && shown++ < 5)
            std::fprintf(stderr, "  differs: %s\n", qPrintable(path));
    }
    std::fprintf(stderr, "copy in %s differs from the source (%zu files vs %zu)\n",
                 qPrintable(dest), copy.size(), source.size());
    return false;
}

double mbps(qint64 bytes, double seconds) { return seconds > 0 ? bytes / seconds / 1e6 : 0; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    quillarene::test::GameFixtureShape shape;
    if (args.size() > 1) shape.bigFileBytes = std::max(0ll, args[1].toLongLong()) << 20;
    if (args.size() > 2) shape.smallFiles = std::max(0, args[2].toInt());
    const int runs = args.size() > 3 ? std::max(1, args[3].toInt()) : 1;

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (nginx.isEmpty())
        nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/sbin"});
    if (curl.isEmpty() || nginx.isEmpty()) {
        std::fprintf(stderr, "needs curl and nginx (scripts/setup installs both)\n");
        return 1;
    }

    const QString base = qEnvironmentVariable("QUILLARENE_BENCH_DIR", QDir::tempPath());
    QTemporaryDir tmp(base + "/transfer-bench-XXXXXX");
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot create a folder in %s\n", qPrintable(base));
        return 1;
    }
    const QString sourceRoot = tmp.path() + "/src";
    const QString gameDir = sourceRoot + "/Game";
    QElapsedTimer timer;
    timer.start();
    QString error;
    const std::optional<QList<FixtureFile>> files =
        quillarene::test::writeGameFixture(gameDir, shape, &error);
    if (!files) {
        std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 total = quillarene::test::totalBytes(*files);
    std::printf("fixture: %lld files, %.0f MB (one of %lld MiB), written in %.1f s\n",
                qint64(files->size()), total / 1e6, shape.bigFileBytes >> 20,
                timer.nsecsElapsed() / 1e9);
    timer.restart();
    const std::map<QString, QByteArray> sums = quillarene::test::folderChecksums(gameDir);
    std::printf("source checksums in %.1f s\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);

    PcFiles pcFiles;
    pcFiles.mapDrive(u'D', sourceRoot);
    const ShareableGame game{"D:\\Game", "Game", std::nullopt, std::nullopt};
    const std::unique_ptr<GameTransferServer> source =
        quillarene::test::startLoopbackSource(kSource, kKey, game, kSecret, pcFiles);
    if (!source) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    GameTransferServer& server = *source;
    const QString tok = token();
    const auto ourUrl = [&](const QString& path) {
        return QStringLiteral("http://127.0.0.1:%1/xfer/file?key=%2&dst=%3&p=%4")
            .arg(server.serverPort())
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(kKey)), kDst,
                 QString::fromLatin1(QUrl::toPercentEncoding(path, "/")));
    };

    Nginx web;
    if (!web.start(nginx, tmp.path(), sourceRoot)) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    const auto nginxUrl = [&](const QString& path) {
        return QStringLiteral("http://127.0.0.1:%1/Game/%2").arg(web.port()).arg(path);
    };

    double bestOurs = 0, bestUnflushed = 0, bestCurl = 0, bestNginx = 0;
    // Least seconds of the copier with each way of flushing.
    double leastSystem = 1e18, leastPerFile = 1e18, leastNone = 1e18;
    qint64 peakKiB = 0;
    // Per way, the run with the least CPU of its client.
    Cpu cpuOurs{1e18, 0}, cpuCurl{1e18, 0}, cpuNginx{1e18, 0};
    const double gb = total / 1e9;
    auto keepLeast = [](Cpu& best, const Cpu& now) {
        if (now.client < best.client) best = now;
    };
    const QString dest = tmp.path() + "/dst";
    auto fresh = [&] {
        QDir(dest).removeRecursively();
        ::sync();  // the last run's writes are not left for this one to pay for
        QDir().mkpath(dest);
    };
    for (int run = 1; run <= runs; ++run) {
        fresh();
        double children = cpuSeconds(RUSAGE_CHILDREN);
        double self = cpuSeconds(RUSAGE_SELF);
        const CopierRun copied = copierCopy(QStringLiteral(QUILLARENE_COPY_CHILD),
                                            server.serverPort(), tok, dest, "system");
        Cpu cpu{cpuSeconds(RUSAGE_CHILDREN) - children, cpuSeconds(RUSAGE_SELF) - self};
        if (copied.seconds < 0 || !sameTree(sums, dest + "/Game")) return 1;
        bestOurs = std::max(bestOurs, mbps(total, copied.seconds));
        leastSystem = std::min(leastSystem, copied.seconds);
        peakKiB = std::max(peakKiB, copied.peakKiB);
        keepLeast(cpuOurs, cpu);
        std::printf(
            "run %d: transfer server + game copier  %7.0f MB/s  (%.1f s, peak %lld KiB; CPU s/GB "
            "client %.2f, server %.2f)\n",
            run, mbps(total, copied.seconds), copied.seconds, copied.peakKiB, cpu.client / gb,
            cpu.server / gb);
        std::fflush(stdout);
        fresh();
        const CopierRun perFile = copierCopy(QStringLiteral(QUILLARENE_COPY_CHILD),
                                             server.serverPort(), tok, dest, "per-file");
        if (perFile.seconds < 0 || !sameTree(sums, dest + "/Game")) return 1;
        leastPerFile = std::min(leastPerFile, perFile.seconds);
        std::printf("run %d: the same, flushed as on Windows %7.0f MB/s  (%.1f s)\n", run,
                    mbps(total, perFile.seconds), perFile.seconds);
        std::fflush(stdout);
        fresh();
        const CopierRun unflushed = copierCopy(QStringLiteral(QUILLARENE_COPY_CHILD),
                                               server.serverPort(), tok, dest, "none");
        if (unflushed.seconds < 0 || !sameTree(sums, dest + "/Game")) return 1;
        bestUnflushed = std::max(bestUnflushed, mbps(total, unflushed.seconds));
        leastNone = std::min(leastNone, unflushed.seconds);
        std::printf("run %d: the same without the flush     %7.0f MB/s  (%.1f s)\n", run,
                    mbps(total, unflushed.seconds), unflushed.seconds);
        std::fflush(stdout);
        fresh();
        children = cpuSeconds(RUSAGE_CHILDREN);
        self = cpuSeconds(RUSAGE_SELF);
        const double ours = curlCopy(curl, tmp.path(), *files, ourUrl,
                                     {"header = \"x-xfer-token: " + tok + "\""}, dest + "/Game");
        cpu = {cpuSeconds(RUSAGE_CHILDREN) - children, cpuSeconds(RUSAGE_SELF) - self};
        if (ours < 0 || !sameTree(sums, dest + "/Game")) return 1;
        bestCurl = std::max(bestCurl, mbps(total, ours));
        keepLeast(cpuCurl, cpu);
        std::printf(
            "run %d: transfer server + 3 curl       %7.0f MB/s  (%.1f s; CPU s/GB client %.2f, "
            "server %.2f)\n",
            run, mbps(total, ours), ours, cpu.client / gb, cpu.server / gb);
        std::fflush(stdout);

        fresh();
        children = cpuSeconds(RUSAGE_CHILDREN);
        const double nginxBefore = web.cpuSeconds();
        const double theirs = curlCopy(curl, tmp.path(), *files, nginxUrl, {}, dest + "/Game");
        cpu = {cpuSeconds(RUSAGE_CHILDREN) - children, web.cpuSeconds() - nginxBefore};
        if (theirs < 0 || !sameTree(sums, dest + "/Game")) return 1;
        bestNginx = std::max(bestNginx, mbps(total, theirs));
        keepLeast(cpuNginx, cpu);
        std::printf(
            "run %d: nginx + 3 curl                 %7.0f MB/s  (%.1f s; CPU s/GB client %.2f, "
            "server %.2f)\n",
            run, mbps(total, theirs), theirs, cpu.client / gb, cpu.server / gb);
        std::fflush(stdout);
    }
    QDir(dest).removeRecursively();

    std::printf("\nbest of %d over %.0f MB in %lld files (nginx: 1 worker, sendfile on):\n", runs,
                total / 1e6, qint64(files->size()));
    std::printf(
        "  transfer server + game copier: %.0f MB/s; / nginx + curl = %.2f; copier "
        "peak resident %lld KiB\n",
        bestOurs, bestOurs / bestNginx, peakKiB);
    std::printf(
        "    (target >= 1.00, with the flush; without it: %.0f MB/s, / nginx + curl = %.2f)\n",
        bestUnflushed, bestUnflushed / bestNginx);
    std::printf(
        "  game copier's time by how it flushes, least of the runs (target: per file <= 1.30x "
        "none):\n");
    std::printf(
        "    none %.1f s; this system's (%s) %.1f s = %.2fx; per file (Windows) %.1f s = "
        "%.2fx\n",
        leastNone, kWindowsBuild ? "per file" : "batched, one syncfs", leastSystem,
        leastSystem / leastNone, leastPerFile, leastPerFile / leastNone);
    std::printf("  transfer server + curl:        %.0f MB/s; / nginx + curl = %.2f\n", bestCurl,
                bestCurl / bestNginx);
    std::printf("  nginx + curl:                  %.0f MB/s\n", bestNginx);
    std::printf("  CPU seconds per GB, least of the runs (client / server):\n");
    std::printf("    transfer server + game copier: %.2f / %.2f\n", cpuOurs.client / gb,
                cpuOurs.server / gb);
    std::printf("    transfer server + 3 curl:      %.2f / %.2f\n", cpuCurl.client / gb,
                cpuCurl.server / gb);
    std::printf("    nginx + 3 curl:                %.2f / %.2f\n", cpuNginx.client / gb,
                cpuNginx.server / gb);
    std::printf("  game copier's CPU / 3 curl's (from our server) = %.2f\n",
                cpuOurs.client / std::max(1e-9, cpuCurl.client));
    std::printf("  transfer server's CPU / nginx's (for 3 curl) = %.2f\n",
                cpuCurl.server / std::max(1e-9, cpuNginx.server));
    std::printf("  server peak bytes queued on one socket: %lld KiB\n",
                server.peakBytesQueued() / 1024);
    return 0;
}
