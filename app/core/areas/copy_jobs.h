#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "game_share/transfer/copier/game_copier.h"
#include "game_share/transfer/server/transfer_server.h"
#include "lan/game_transfer.h"

namespace quillarene {

class AgentLink;
class Clock;
class CopiedGames;
class EventQueue;
class GameLibrary;
class Timer;
struct AgentConfig;

// The MiB/s a copy may use: the hub's figure, but at most 15 while a customer plays.
qint64 copySpeedLimit(qint64 lim, bool customerSession);

// Where a copy goes. Steam games: the order's folder or the Steam library with the most free
// space, into steamapps\common\<the source's folder>, with the app manifest beside it; other
// games: the order's folder itself. Nothing when no allowed folder comes out.
std::optional<CopyTarget> pickCopyTarget(const CopyCommand& command,
                                         const TransferManifest& manifest,
                                         const QStringList& steamRoots,
                                         const GameCopier::FreeBytes& freeBytes);

// Game copies between cafe PCs: the copy job on this PC as the destination (one at a time,
// waiting out a customer unless the order says otherwise) and the transfer server as the
// source.
class CopyJobs : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY jobChanged)
    Q_PROPERTY(QString gameName READ gameNameText NOTIFY jobChanged)
    Q_PROPERTY(QString sourceName READ sourceNameText NOTIFY jobChanged)
    Q_PROPERTY(QString stage READ stage NOTIFY progressChanged)
    Q_PROPERTY(QString status READ statusText NOTIFY progressChanged)
public:
    static constexpr int kCustomerPollMs = 5000;
    static constexpr int kClearMs = 12000;

    struct Deps {
        Clock& clock;
        const AgentConfig& config;
        GameLibrary& library;
        EventQueue& events;
        CopiedGames& copied;
        std::function<AgentLink*()> link;
        std::function<bool()> sessionActive;
        GameCopier::Options copier;
        quint16 transferPort = GameTransferServer::kDefaultPort;
        QHostAddress transferBindAddress = QHostAddress(QHostAddress::AnyIPv4);
        bool developer = false;
    };
    explicit CopyJobs(Deps deps, QObject* parent = nullptr);
    ~CopyJobs() override;

    void run(const CopyCommand& command);
    void cancel(const QString& job);
    // The MiB/s the running copy is held to (0 = none).
    qint64 limit() const;
    std::optional<QString> jobId() const {
        return command_ ? std::optional<QString>(command_->job) : std::nullopt;
    }
    bool running() const { return command_.has_value(); }
    const std::optional<CopyProgress>& progress() const { return progress_; }
    const std::optional<QString>& gameName() const { return gameName_; }
    const std::optional<QString>& sourceName() const { return sourceName_; }
    QString gameNameText() const { return gameName_.value_or(QString()); }
    QString sourceNameText() const { return sourceName_.value_or(QString()); }
    QString stage() const { return progress_ ? progress_->stage : QString(); }
    QString statusText() const { return progress_ ? progress_->statusText() : QString(); }

    // The source side, while paired.
    void startServer();
    void stopServer();
    GameTransferServer* server() const { return server_.get(); }

signals:
    void jobChanged();
    void progressChanged();

private:
    void report(const CopyProgress& progress);
    void waitForCustomer();
    void afterWait();
    void copy(const QStringList& steamRoots);
    void finished(const CopyOutcome& outcome);
    void end();
    std::optional<ShareableGame> shareable(const QString& key) const;

    Deps deps_;
    std::unique_ptr<GameTransferServer> server_;
    std::optional<QByteArray> serverSecret_;  // the secret held when the server started
    std::optional<CopyCommand> command_;      // the running job's order
    std::shared_ptr<CopyCancel> cancel_;
    std::optional<CopyProgress> progress_;
    std::optional<QString> gameName_;
    std::optional<QString> sourceName_;
    std::unique_ptr<Timer> clearTimer_;
    std::unique_ptr<Timer> waitTimer_;
    std::unique_ptr<GameCopier> copier_;
};

}  // namespace quillarene
