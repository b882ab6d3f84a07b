#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

namespace quillarene::test {

// Answers the first request on 127.0.0.1 with 200 and a body of size bytes made while it is
// sent, so that a body of hundreds of MiB is never held: next(most) gives the next piece of
// at most about most bytes. Later connections are closed unanswered.
class StreamedBodySource : public QObject {
public:
    using Next = std::function<QByteArray(qint64 most)>;

    StreamedBodySource(qint64 size, Next next);

    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server_.serverPort(); }
    // Body bytes written to the socket so far.
    qint64 sent() const { return sent_; }

private:
    void serve(QTcpSocket* socket);
    void pump(QTcpSocket* socket);

    QTcpServer server_;
    const qint64 size_;
    Next next_;
    QByteArray head_;
    bool started_ = false;
    qint64 sent_ = 0;
};

}  // namespace quillarene::test
