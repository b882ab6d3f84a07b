#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace quillarene::test {

// A small HTTP/1.1 server on loopback for media clips, bound to port 0:
//   /files/<name>   a file of the folder, with byte ranges;
//   /text/<name>    a body set by the test (playlists);
//   /stall/<name>   the headers and the first 64 KiB of a file, then nothing more;
//   /hang/<name>    reads the request and never answers.
class ClipServer : public QObject {
    Q_OBJECT
public:
    explicit ClipServer(QString folder, QObject* parent = nullptr);
    ~ClipServer() override;

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const;
    void setText(const QString& name, const QByteArray& body, const QByteArray& type);
    // Requests seen so far, by path.
    int requests(const QString& path) const { return seen_.value(path); }
    int allRequests() const { return total_; }

private:
    void onConnection();
    void answer(QTcpSocket* socket, const QByteArray& head);

    QString folder_;
    QTcpServer server_;
    QHash<QString, QPair<QByteArray, QByteArray>> texts_;
    QHash<QString, int> seen_;
    int total_ = 0;
    QList<QPointer<QTcpSocket>> open_;
};

}  // namespace quillarene::test
