#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "game_share/transfer/copier/http_fetch.h"
#include "lan/game_transfer.h"

namespace quillarene {

class Clock;
class Timer;

// Asks the source for a game's manifest and reads it: the head within its time, the body
// within its own and below the ceiling of an honest manifest, strict UTF-8 JSON that
// TransferManifest takes. The body is read as it comes, on a thread of its own: the event loop
// only hands the pieces over, and what is held is what the manifest keeps plus a few MiB.
class CopyManifestFetch : public QObject {
public:
    struct Times {
        qint64 connectMs = 0;
        qint64 headMs = 0;
        qint64 bodyMs = 0;
    };
    // The manifest, or the reason word of the failure.
    using Done = std::function<void(std::optional<TransferManifest> manifest, QString reason)>;

    CopyManifestFetch(HttpFetchPool& pool, Clock& clock, Times times, QByteArray url,
                      QList<QByteArray> headers, Done done);
    ~CopyManifestFetch() override;

    void start();
    // The request is under way, or its body is still being read.
    bool active() const { return reply_ || reader_; }
    // Drops the request in flight, without an answer.
    void stop();

private:
    void send();
    void onHead(int code);
    void onFinished(bool ok);
    void onRead(std::optional<TransferManifest> manifest);
    void fail(const QString& reason);
    void dropReply();

    class Reader;

    HttpFetchPool& pool_;
    Clock& clock_;
    const Times times_;
    const QByteArray url_;
    const QList<QByteArray> headers_;
    Done done_;

    std::unique_ptr<HttpFetchPool::Fetch> reply_;
    std::unique_ptr<Reader> reader_;
    qint64 received_ = 0;
    std::unique_ptr<Timer> deadline_;
    bool headSeen_ = false;
    bool bodyEnded_ = false;
};

}  // namespace quillarene
