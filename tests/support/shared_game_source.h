#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "game_share/pc_files.h"
#include "game_share/transfer/server/transfer_server.h"

namespace quillarene::test {

// The hub's side of a transfer token, made without the agent's own helpers.
QString hubTransferToken(const QString& source, const QString& dst, const QString& key,
                         qint64 expiry, const QByteArray& secret,
                         const QString& id = QStringLiteral("tok_0123456789"));

// A transfer server on 127.0.0.1 (a free port) sharing game under key; nothing when it cannot
// listen.
std::unique_ptr<GameTransferServer> startLoopbackSource(const QString& sourceId, const QString& key,
                                                        ShareableGame game, QByteArray secret,
                                                        PcFiles files);

// Another cafe PC sharing one game, "local:quill" in D:\Games\Quill of a temporary folder,
// through the real transfer server on 127.0.0.1.
class SharedGameSource {
public:
    SharedGameSource(QString sourceId, QByteArray secret);

    // The folder on this system that holds the game's files.
    QString gameDir() const { return tmp_.path() + QStringLiteral("/Games/Quill"); }
    bool start();
    quint16 port() const { return server_->serverPort(); }
    GameTransferServer& server() { return *server_; }

private:
    QTemporaryDir tmp_;
    PcFiles files_;
    QString sourceId_;
    QByteArray secret_;
    std::unique_ptr<GameTransferServer> server_;
};

}  // namespace quillarene::test
