#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <utility>

#include "base/clock.h"
#include "game_share/transfer/server/transfer_server.h"

class QSocketNotifier;
class QTcpSocket;

namespace quillarene {

class WindowsFileTransmit;

// The head of an answer: status line, headers, the body's length and, when closing, the word
// that the connection ends after it.
QByteArray statusHead(int status, const QList<std::pair<QByteArray, QByteArray>>& headers,
                      qint64 contentLength, bool closing);

// One client connection: reads request heads, one at a time, and writes their answers.
class GameTransferServer::Connection : public QObject {
public:
    Connection(GameTransferServer& owner, QTcpSocket* socket, QString peer, QObject* parent);

    const QString& peer() const { return peer_; }
    bool dropped() const { return dropped_; }
    // Waiting for a whole head (none is being answered).
    bool waiting() const { return !busy_ && !dropped_; }
    // Orders the waiting connections: smaller has waited longer.
    quint64 waitingSince() const { return waitingSince_; }
    void takeSlot() { holdsSlot_ = true; }

    void processInput();
    void reply(int status);

    // With fileBody, the head goes out ahead of a body sent from the file cache: straight to
    // the socket while nothing else waits in it, held by the kernel for the body's first bytes.
    void writeHead(int status, const QList<std::pair<QByteArray, QByteArray>>& headers,
                   qint64 contentLength, bool fileBody = false);
    void sendBody(const QByteArray& body);

    // Sends length bytes of file from offset, where the file already stands.
    void streamFile(std::unique_ptr<QFile> file, qint64 offset, qint64 length);
    void drop();

private:
    void refuse(int status);
    void pump();

    // The body from the file cache, a chunk per call, while the socket takes it; a full
    // socket is waited out with a notifier of our own.
    void pumpFromCache();

    // TransmitFile, one overlapped send at a time; its end comes as ended(). False while the
    // body waits (or has gone another way).
    bool transmitFromCache();

    // sendfile on the socket's own notifier; false as above.
    bool sendFromCache();

    // Counts bytes the kernel took from the file cache; false when the connection is dropped.
    bool tookFromCache(qint64 bytes);

    // This file or socket has no zero-copy path: the rest goes in chunks.
    void copyTheRest();

    // Before any byte left this way the chunked path may still take over; after, the
    // connection is gone.
    void transmitFailed();
    void waitWritable(qintptr socket);
    void onBytesWritten();
    void maybeComplete();

    // From now on the connection waits for a head: a new one owes its first at once.
    void startWaiting(bool fresh);

    // With begun, the head limit runs from now; else the idle limit.
    void waitForHead(bool begun);
    void releaseSlot();

    GameTransferServer& owner_;
    QTcpSocket* socket_;
    QString peer_;
    std::unique_ptr<Timer> idle_;
    std::unique_ptr<Timer> stall_;
    QByteArray buffer_;
    std::unique_ptr<QFile> file_;
    QSocketNotifier* writable_ = nullptr;
    quint64 waitingSince_ = 0;
    qint64 offset_ = 0;
    qint64 remaining_ = 0;
    bool zeroCopy_ = false;
    bool sentFromCache_ = false;
    WindowsFileTransmit* transmit_ = nullptr;  // a child; TransmitFile on Windows
    bool transmitting_ = false;
    bool busy_ = false;
    bool headBegun_ = false;
    bool closing_ = false;
    bool headSent_ = false;
    bool endPending_ = false;
    bool holdsSlot_ = false;
    bool dropped_ = false;
};

}  // namespace quillarene
