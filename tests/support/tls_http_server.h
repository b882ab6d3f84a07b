#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslServer>
#include <QString>
#include <functional>

namespace quillarene::test {

// An HTTPS/1.1 server on a loopback port for clients that must speak TLS, signed by the
// throw-away authority. Each connection serves one GET; long bodies are written as the
// socket drains, so the server sees when a client gives up.
class TlsHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;       // sent as is, or:
        qint64 fillBytes = 0;  // that many filler bytes when body is empty
        bool contentLength = true;
        int dripMs = 0;  // one byte per dripMs instead of full speed
    };
    using Handler = std::function<Answer(const QByteArray& path)>;

    explicit TlsHttpServer(Handler handler, QObject* parent = nullptr);

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const;
    int requests(const QByteArray& path) const { return requests_.value(path); }
    int totalRequests() const;
    // Body bytes handed to sockets so far, all connections together.
    qint64 bodyBytesWritten() const { return written_; }
    // Connections the client closed before its body was complete.
    int cutOff() const { return cutOff_; }

private:
    void serve(QSslSocket* socket);

    Handler handler_;
    QSslServer server_;
    QHash<QByteArray, int> requests_;
    qint64 written_ = 0;
    int cutOff_ = 0;
};

}  // namespace quillarene::test
