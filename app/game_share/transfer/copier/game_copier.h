#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "game_share/pc_files.h"
#include "game_share/transfer/copier/byte_rate_limiter.h"
#include "game_share/transfer/copier/chunk_writer.h"
#include "game_share/transfer/copier/copy_files.h"
#include "game_share/transfer/copier/disk/copy_sync.h"
#include "lan/game_transfer.h"

namespace quillarene {

class Clock;

// Where one copy goes: the folder that receives the files and, for Steam games, where the app
// manifest is written.
struct CopyTarget {
    std::optional<QString> acfPath;
    QString dir;

    bool operator==(const CopyTarget&) const = default;
};

// Copies one game from another cafe PC's transfer server into a folder of this PC: manifest,
// target, complete files skipped, free space, three downloads at a time resuming ".qxpart"
// files, speed limit, customer pauses, verification and the Steam app manifest.
class GameCopier : public QObject {
    Q_OBJECT
public:
    using FreeBytes = std::function<std::optional<qint64>(const QString& path)>;
    using Limit = std::function<qint64()>;  // MiB/s, 0 = none
    using Sink = std::function<void(const CopyProgress&)>;
    using Pick = std::function<std::optional<CopyTarget>(const TransferManifest&)>;
    using ShouldWait = std::function<bool()>;
    using Done = std::function<void(const CopyOutcome&)>;

    struct Options {
        QString dstId;
        FreeBytes freeBytes = freeBytesAt;
        qint64 customerPollMs = 2000;
        int workers = 3;
        QString partialSuffix = QStringLiteral(".qxpart");
        // Turns the Windows paths of the target into paths of this system.
        PcFiles files;
        qint64 connectTimeoutMs = 10'000;
        qint64 manifestHeadMs = 60'000;
        qint64 manifestBodyMs = 300'000;
        qint64 fileHeadMs = 30'000;
        // A body that brings nothing for this long counts as a dropped connection.
        qint64 stallMs = 30'000;
        qint64 retryStepMs = 2000;  // waits 1x, 2x, 3x this after failures
        int attempts = 4;
        qint64 progressEveryMs = 700;
        // Bytes of one download waiting for the disk before the download is held.
        qint64 diskQueueBytes = ChunkWriter::kDefaultQueueBytes;
        // Puts the copied files on the disk before the copy is reported done.
        std::shared_ptr<CopySync> sync = CopySync::system();
    };

    GameCopier(Options options, Clock& clock, QObject* parent = nullptr);
    ~GameCopier() override;

    // Runs the copy; done is called once, from the event loop, with the outcome. The cancel
    // flag is read at every step; cancel() also aborts what is in flight.
    void copy(const CopyCommand& command, std::shared_ptr<CopyCancel> cancel, Limit limit,
              Sink sink, Pick pick, ShouldWait shouldWait, Done done);
    // Sets the flag and aborts the requests in flight and the waits.
    void cancel();

private:
    class Run;
    friend class Run;

    Options options_;
    Clock& clock_;
    bool running_ = false;
    std::unique_ptr<Run> run_;
};

}  // namespace quillarene
