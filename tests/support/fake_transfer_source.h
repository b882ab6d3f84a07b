#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "base/clock.h"

class QTcpServer;
class QTcpSocket;

namespace quillarene::test {

// How the source treats requests for one file.
struct SourceFileRule {
    // Answers this status (no body) to every request; 0 serves the file.
    int status = 0;
    // Answers 503 to this many requests first.
    int busyTimes = 0;
    // For the first dropTimes requests: sends dropAfter body bytes, then cuts the connection.
    qint64 dropAfter = -1;
    int dropTimes = 0;
    // Sends stallAfter body bytes, then nothing more while the connection stays open (first
    // stallTimes requests; -1 times means every request).
    qint64 stallAfter = -1;
    int stallTimes = -1;
    // Answers 200 with the whole file even to a ranged request.
    bool ignoreRange = false;
    // Holds every answer back this long on the clock, as a slow source does.
    qint64 headDelayMs = 0;
    // The file has grown since the manifest: the head gives the longer length, the old bytes
    // go at once and grownBy more follow after growPauseMs on the clock (first grownTimes
    // requests; -1 means every request). With grownCut the connection is cut instead.
    qint64 grownBy = 0;
    qint64 growPauseMs = 0;
    int grownTimes = -1;
    bool grownCut = false;
};

// One request the source received.
struct SourceRequest {
    QString path;      // "/xfer/manifest" or "/xfer/file"
    QString p;         // the file's relative path for file requests
    QByteArray range;  // the "range" header, empty when absent
    QByteArray token;
    QString key;
    QString dst;
    qint64 atMs = 0;  // the clock's monotonic time when the request arrived
};

// A transfer source on 127.0.0.1 that misbehaves on purpose: it serves a manifest text and
// in-memory files, and for each file can cut, stall, ignore ranges or answer a status.
class FakeTransferSource : public QObject {
public:
    explicit FakeTransferSource(Clock& clock, QObject* parent = nullptr);
    ~FakeTransferSource() override;

    bool listen();
    quint16 port() const;

    void setManifestBody(const QByteArray& body) { manifestBody_ = body; }
    void setManifestStatus(int status) { manifestStatus_ = status; }
    void setManifestBusyTimes(int times) { manifestBusy_ = times; }
    void setManifestHeadDelay(qint64 ms) { manifestHeadDelayMs_ = ms; }
    void setFile(const QString& path, const QByteArray& content) { files_[path] = content; }
    void setRule(const QString& path, SourceFileRule rule) { rules_[path] = rule; }

    const QList<SourceRequest>& requests() const { return requests_; }
    QList<SourceRequest> fileRequests(const QString& p) const;
    // Connections open right now.
    int openConnections() const { return int(sockets_.size()); }

private:
    void onConnection();
    void onData(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& head);
    void serveFile(QTcpSocket* socket, const SourceRequest& request, int seen);

    Clock& clock_;
    QTcpServer* server_ = nullptr;
    QSet<QTcpSocket*> sockets_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QByteArray manifestBody_;
    int manifestStatus_ = 200;
    int manifestBusy_ = 0;
    qint64 manifestHeadDelayMs_ = 0;
    QHash<QString, QByteArray> files_;
    QHash<QString, SourceFileRule> rules_;
    QHash<QString, int> served_;
    QList<SourceRequest> requests_;
};

}  // namespace quillarene::test
