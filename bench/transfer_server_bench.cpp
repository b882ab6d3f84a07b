// Streams one big file from the game transfer server over loopback and prints MB/s. curl
// fetches it; the same curl reading the file straight through file:// is the standard the
// server is compared with, and the ratio is printed at the end. Without curl an in-process
// socket reads the body instead and no ratio is printed.
//
//   transfer_server_bench [size in MiB, default 1024] [runs, default 3]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "game_share/transfer/server/transfer_server.h"
#include "support/process_memory.h"
#include "support/shared_game_source.h"

using namespace quillarene;

namespace {

// These values must agree on both sides: the server is started with the source, key and secret
// that token() signs with, and the destination in the token is also the dst in the URL.
const QString kSource = QStringLiteral("bench-source");
const QString kDst = QStringLiteral("bench-dest");
const QString kKey = QStringLiteral("local:bench");
const QByteArray kSecret = QByteArray(32, '\x5a');

// One token, valid for an hour, serves all runs. With the default three, each making at most two
// curl calls of up to 300 s, that is about 30 minutes.
QString token() {
    const qint64 expiry = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    return quillarene::test::hubTransferToken(kSource, kDst, kKey, expiry, kSecret,
                                              QStringLiteral("bench_token_01"));
}

// Bytes per second of one curl run, or 0 when it failed.
double curlRate(const QString& curl, const QStringList& args) {
    QProcess process;
    // The body goes to /dev/null, so stdout holds just the two -w numbers. With -f an HTTP error
    // gives a non-zero exit code instead of a rate measured on an error page.
    process.start(
        curl,
        QStringList{"-s", "-f", "-o", "/dev/null", "-w", "%{size_download} %{time_total}"} + args);
    // A nested loop rather than a blocking wait keeps this thread's events running while curl
    // downloads from the server in this same process.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    // A process that is already over would not emit finished again, and the loop would sit until
    // the 300 s timer.
    if (process.state() != QProcess::NotRunning) loop.exec();
    if (process.state() != QProcess::NotRunning) process.kill();
    process.waitForFinished(5000);
    const QList<QByteArray> out = process.readAllStandardOutput().trimmed().split(' ');
    // Output "1073741824 0.5" gives two fields and 2147483648 bytes per second. A curl killed
    // before its -w line leaves a single empty field, which counts as a failure.
    if (process.exitCode() != 0 || out.size() != 2) return 0;
    const double seconds = out[1].toDouble();
    return seconds > 0 ? out[0].toDouble() / seconds : 0;
}

// Bytes per second of an in-process socket reading the body.
double socketRate(quint16 port, const QByteArray& request, qint64 size) {
    QTcpSocket socket;
    // Caps what Qt buffers for the socket at 4 MiB, so a slow reader holds the sender back instead
    // of growing this process.
    socket.setReadBufferSize(4 << 20);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000)) return 0;
    qint64 received = 0;
    QElapsedTimer timer;
    // Started after the connection is up, so connecting is not in this rate, while curl's
    // time_total includes it.
    timer.start();
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop,
                     [&] { received += socket.readAll().size(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    socket.write(request);
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return received >= size && seconds > 0 ? double(size) / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is not a number parses as 0 and is raised to 1 MiB. The default 1024 becomes
    // 1073741824 bytes after the shift below.
    const qint64 mib = args.size() > 1 ? std::max(1ll, args[1].toLongLong()) : 1024;
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
    const qint64 size = mib << 20;

    QTemporaryDir tmp;
    const QString path = tmp.path() + "/Game/big.pak";
    QDir().mkpath(tmp.path() + "/Game");
    {
        // Sparse: the run measures the server and the socket, not the disk.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
            return 1;
        }
    }
    PcFiles files;
    // Drive D stands for the temporary directory, so D:\Game is the folder made above and
    // p=big.pak names the file in it.
    files.mapDrive(u'D', tmp.path());
    const ShareableGame game{"D:\\Game", "Game", std::nullopt, std::nullopt};
    const std::unique_ptr<GameTransferServer> source =
        quillarene::test::startLoopbackSource(kSource, kKey, game, kSecret, files);
    if (!source) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    GameTransferServer& server = *source;
    const QString url = QStringLiteral("http://127.0.0.1:%1/xfer/file?key=%2&dst=%3&p=big.pak")
                            .arg(server.serverPort())
                            .arg(kKey, kDst);
    const QString tok = token();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));

    double best = 0;
    double reference = 0;
    for (int i = 0; i < runs; ++i) {
        double rate = 0;
        if (!curl.isEmpty()) {
            rate = curlRate(curl, {"-H", "x-xfer-token: " + tok, url});
            // A failed reference run yields 0 and leaves the maximum alone; if none succeeds, the
            // ratio is not printed.
            reference = std::max(reference, curlRate(curl, {"file://" + path}));
        } else {
            // Closing the connection is what ends the loop in socketRate; a connection kept open
            // would hold it until its timeout.
            const QByteArray request =
                "GET " + url.mid(url.indexOf("/xfer")).toUtf8() +
                " HTTP/1.1\r\nhost: 127.0.0.1\r\nx-xfer-token: " + tok.toUtf8() +
                "\r\nconnection: close\r\n\r\n";
            rate = socketRate(server.serverPort(), request, size);
        }
        if (rate <= 0) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        best = std::max(best, rate);
        std::printf("run %d: transfer server %.0f MB/s\n", i + 1, rate / 1e6);
    }
    std::printf("transfer server: %.0f MB/s (best of %d, %lld MiB file, %s)\n", best / 1e6, runs,
                mib, curl.isEmpty() ? "in-process socket" : "curl");
    // Without curl the client socket lives in this process too, so its buffers count towards the
    // peak resident figure.
    std::printf("peak bytes queued on the socket: %lld KiB; peak resident: %lld KiB\n",
                server.peakBytesQueued() / 1024, quillarene::test::processMemoryKiB("VmHWM"));
    if (reference > 0) {
        std::printf("curl file:// reference: %.0f MB/s; server / reference = %.2f\n",
                    reference / 1e6, best / reference);
    }
    return 0;
}
