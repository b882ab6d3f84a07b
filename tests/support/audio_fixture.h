#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace quillarene::test {

// A 5 s 440 Hz MP3 at 64 kbit/s, made by ffmpeg once per process.
const QByteArray& fiveSecondMp3();
// The same audio in a file of its own (for local-path refusals).
QString fiveSecondMp3Path();

// While it lives, the alsa audio output cannot open on this machine, sound card or not: alsa
// reads a configuration that names no device at all. Players made meanwhile with
// audioOutput "alsa" load a stream and then fail to play it.
class DeadAudioOutput {
public:
    DeadAudioOutput();
    ~DeadAudioOutput();
    DeadAudioOutput(const DeadAudioOutput&) = delete;
    DeadAudioOutput& operator=(const DeadAudioOutput&) = delete;
    static QString audioOutput() { return QStringLiteral("alsa"); }

private:
    QByteArray old_;
    bool hadOld_ = false;
};

// A live station on 127.0.0.1: answers every connection with a never-ending MP3 body sent at
// the audio's own rate (a loop of the fixture), until the test stalls it or makes new
// connections hang.
class LiveStation : public QObject {
public:
    LiveStation();
    bool listen();
    QString url() const;
    // The current connections stop receiving bytes (and stay open).
    void stall();
    // Connections from now on get no answer at all.
    bool hangNew = false;
    int connections() const { return connections_; }
    int openConnections() const;
    int maxOpen() const { return maxOpen_; }

private:
    void feed();
    QTcpServer* server_;
    QTimer* timer_;
    struct Client {
        QPointer<QTcpSocket> socket;
        qint64 offset = 0;
        bool live = true;
    };
    QList<Client> clients_;
    int connections_ = 0;
    int maxOpen_ = 0;
};

}  // namespace quillarene::test
