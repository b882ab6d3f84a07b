// A 200 MiB talk companion install over loopback: the signed manifest and the setup program from
// a small streaming server on its own thread, through TalkInstaller (hash, partial file, rename,
// the setup run answered by a fake). Prints MB/s and the peak memory growth against the targets
// (100 MB/s, under 32 MiB), and curl saving the same download to a file as the floor.
//
//   talk_install_bench [size in MiB, default 200]

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <future>
#include <mutex>

#include "base/clock.h"
#include "core/talk/talk_installer.h"
#include "support/ed25519_signer.h"
#include "support/fake_process_runner.h"
#include "support/process_memory.h"

using namespace quillarene;

namespace {

// The server thread and the installer share one process: main builds a random block, hashes it as
// often as it will be sent, starts the server, and only then signs a manifest, because the
// download address needs the port. The installer runs on the main thread's event loop while the
// server thread streams the body. Timing and memory readings bracket that run, curl then fetches
// the same body for comparison, and the exit code tells failure, missed targets and success apart.
constexpr qint64 kBlock = 1 << 20;

// Serves the manifest and a body of `blocks` copies of one 1 MiB block, writing a block
// whenever less than 4 MiB wait in the socket.
class StreamServer : public QThread {
public:
    StreamServer(QByteArray block, qint64 blocks) : block_(std::move(block)), blocks_(blocks) {}

    // Blocks until run() has a port to hand over. Call it once: a promise gives out its future a
    // single time, and a second call would throw.
    quint16 startServing() {
        start();
        return port_.get_future().get();
    }
    // Called from the main thread while the server thread may be reading, hence the lock.
    void setManifest(QByteArray manifest) {
        std::lock_guard lock(mutex_);
        manifest_ = std::move(manifest);
    }

protected:
    void run() override {
        // Created inside run() so that the server and its sockets belong to this thread and their
        // handlers run in its event loop, not in the caller's.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* s = server.nextPendingConnection()) serve(s);
        });
        port_.set_value(server.serverPort());
        exec();
    }

private:
    void serve(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray request = socket->readAll();
            if (request.startsWith("GET /desktop/talk-latest.json")) {
                QByteArray manifest;
                {
                    // The lock covers only the copy, so a slow socket never holds up
                    // setManifest().
                    std::lock_guard lock(mutex_);
                    manifest = manifest_;
                }
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                    "Content-Length: " +
                    QByteArray::number(manifest.size()) + "\r\nConnection: close\r\n\r\n" +
                    manifest);
                socket->disconnectFromHost();
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " +
                          QByteArray::number(blocks_ * kBlock) + "\r\nConnection: close\r\n\r\n");
            // The count is shared with the pump, which is called long after this handler has
            // returned.
            auto sent = std::make_shared<qint64>(0);
            auto pump = [this, socket, sent] {
                // The limit is tested before each write, so the queue can reach just under 5 MiB:
                // with 3.9 MiB waiting, one more block still goes in. This memory counts in the
                // measured growth, as the server lives in the same process.
                while (*sent < blocks_ && socket->bytesToWrite() < 4 * kBlock) {
                    socket->write(block_);
                    ++*sent;
                }
                // The connection closes only once the last block has left the queue, which ends
                // the response.
                if (*sent == blocks_ && socket->bytesToWrite() == 0) socket->disconnectFromHost();
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            pump();
        });
    }

    QByteArray block_;
    qint64 blocks_;
    std::mutex mutex_;
    QByteArray manifest_;
    std::promise<quint16> port_;
};

// Returns wall time including curl's start, or 0 when curl reports failure; -f turns an HTTP error
// into a failing exit code. Blocking here is fine because the server has its own thread.
double curlSeconds(const QString& curl, const QString& url, const QString& out) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(curl, {"-s", "-f", "-o", out, url});
    process.waitForFinished(300000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return 0;
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 blocks = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const qint64 size = blocks * kBlock;

    QByteArray block(kBlock, '\0');
    // A fixed seed gives the same bytes, and so the same digest, on every run.
    QRandomGenerator gen(11);
    for (char& c : block) c = static_cast<char>(gen.bounded(256));
    QCryptographicHash sha(QCryptographicHash::Sha256);
    // Hashing the one block repeatedly gives the digest of the whole body without ever holding it
    // in memory, which would raise the peak before the measurement.
    for (qint64 i = 0; i < blocks; ++i) sha.addData(block);
    const QString digest = QString::fromLatin1(sha.result().toHex());

    StreamServer server(block, blocks);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.startServing());
    const QString version = QStringLiteral("1.9.0");
    test::Ed25519Signer signer;
    // The signed text joins a fixed prefix, the version and the hex digest with bars, so version
    // and digest must be the very strings put in the manifest below.
    const QByteArray signature =
        signer.sign(("quillarene-talk|" + version + "|" + digest).toUtf8());
    server.setManifest(
        QJsonDocument(QJsonObject{{"version", version},
                                  {"url", base + "/desktop/talk-setup.exe"},
                                  {"sha256", digest},
                                  {"size", double(size)},
                                  {"signature", QString::fromLatin1(signature.toBase64())}})
            .toJson(QJsonDocument::Compact));

    QTemporaryDir data;
    test::FakeProcessRunner runner;
    runner.setFallback(test::finishedWith("", 0));
    TalkInstaller::Options options;
    options.dataDir = [&] { return data.path(); };
    options.apiBase = base;
    options.publicKey = signer.publicKey();
    TalkInstaller installer(options, SystemClock::instance(), runner);

    const qint64 rssBefore = test::processMemoryKiB("VmRSS");
    // The high-water mark never falls, so a peak reached during preparation also counts as growth;
    // it is printed to make that visible.
    const qint64 peakBefore = test::processMemoryKiB("VmHWM");
    std::optional<TalkInstallResult> result;
    bool answered = false;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    installer.install({}, &app, [&](std::optional<TalkInstallResult> r) {
        result = r;
        answered = true;
        loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    // The callback may run before install() returns. Quitting a loop that has not started does
    // nothing, so without the flag exec() would then sit until the ten-minute timer.
    if (!answered) loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 peakAfter = test::processMemoryKiB("VmHWM");
    // A negative reading is taken as 0, which makes the growth the entire peak.
    const qint64 growthKiB = peakAfter - std::max(rssBefore, qint64(0));

    if (!result || !result->version) {
        std::printf("talk install failed: %s\n",
                    result && result->error ? qPrintable(*result->error) : "(no answer)");
        server.quit();
        // The thread must have ended before its QThread object is destroyed, so both ways out of
        // main quit and wait.
        server.wait();
        return 1;
    }
    // Decimal megabytes: 200 MiB is 209.7 MB, so the target allows about 2.1 s.
    const double rate = size / 1e6 / seconds;
    std::printf("talk install of %lld MiB: %.2f s, %.0f MB/s (target >= 100)\n",
                static_cast<long long>(blocks), seconds, rate);
    std::printf("peak RSS growth: %.1f MiB (target < 32; RSS before %.1f MiB, peak before %.1f)\n",
                growthKiB / 1024.0, rssBefore / 1024.0, peakBefore / 1024.0);

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (!curl.isEmpty()) {
        const double curlTime =
            curlSeconds(curl, base + "/desktop/talk-setup.exe", data.filePath("curl.out"));
        // The ratio compares speeds: curl at 1 s against the installer at 2 s prints 0.50. A
        // failed curl run only drops this line and leaves the exit code alone.
        if (curlTime > 0)
            std::printf("curl -o to a file: %.2f s, %.0f MB/s; installer / curl = %.2f\n", curlTime,
                        size / 1e6 / curlTime, curlTime / seconds);
    }
    server.quit();
    server.wait();
    const bool ok = rate >= 100 && growthKiB < 32 * 1024;
    std::printf("%s\n", ok ? "within targets" : "OUTSIDE TARGETS");
    return ok ? 0 : 2;
}
