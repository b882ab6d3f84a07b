#include "support/audio_fixture.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>

namespace quillarene::test {

namespace {

QTemporaryDir& fixtureDir() {
    static QTemporaryDir dir;
    return dir;
}

}  // namespace

QString fiveSecondMp3Path() {
    static const QString path = [] {
        const QString out = fixtureDir().filePath("tone.mp3");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
                     {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=5:sample_rate=44100", "-ac", "1", "-c:a",
                      "libmp3lame", "-b:a", "64k", "-write_xing", "0", "-id3v2_version", "0", out});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            throw std::runtime_error("ffmpeg could not make the fixture");
        return out;
    }();
    return path;
}

const QByteArray& fiveSecondMp3() {
    static const QByteArray bytes = [] {
        QFile f(fiveSecondMp3Path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    return bytes;
}

DeadAudioOutput::DeadAudioOutput()
    : old_(qgetenv("ALSA_CONFIG_PATH")), hadOld_(qEnvironmentVariableIsSet("ALSA_CONFIG_PATH")) {
    const QString path = fixtureDir().filePath("no-device.conf");
    QFile empty(path);
    if (!empty.open(QIODevice::WriteOnly))
        throw std::runtime_error("could not write the empty alsa configuration");
    empty.close();
    qputenv("ALSA_CONFIG_PATH", path.toUtf8());
}

DeadAudioOutput::~DeadAudioOutput() {
    if (hadOld_)
        qputenv("ALSA_CONFIG_PATH", old_);
    else
        qunsetenv("ALSA_CONFIG_PATH");
}

LiveStation::LiveStation() : server_(new QTcpServer(this)), timer_(new QTimer(this)) {
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            ++connections_;
            Client c{s, 0, !hangNew};
            if (c.live)
                s->write("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: test\r\n\r\n");
            clients_.append(c);
            maxOpen_ = std::max(maxOpen_, openConnections());
        }
    });
    connect(timer_, &QTimer::timeout, this, &LiveStation::feed);
    timer_->start(100);
}

bool LiveStation::listen() { return server_->listen(QHostAddress::LocalHost, 0); }

QString LiveStation::url() const {
    return QStringLiteral("http://127.0.0.1:%1/live").arg(server_->serverPort());
}

void LiveStation::stall() {
    for (Client& c : clients_) c.live = false;
}

int LiveStation::openConnections() const {
    int n = 0;
    for (const Client& c : clients_)
        if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

void LiveStation::feed() {
    // 64 kbit/s: 800 bytes every 100 ms.
    const QByteArray& audio = fiveSecondMp3();
    for (Client& c : clients_) {
        if (!c.live || !c.socket) continue;
        QByteArray chunk;
        while (chunk.size() < 800) {
            const qint64 at = c.offset % audio.size();
            const qint64 n = std::min<qint64>(800 - chunk.size(), audio.size() - at);
            chunk += audio.mid(at, n);
            c.offset += n;
        }
        c.socket->write(chunk);
    }
}

}  // namespace quillarene::test
