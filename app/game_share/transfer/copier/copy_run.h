#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "game_share/transfer/copier/byte_rate_limiter.h"
#include "game_share/transfer/copier/chunk_writer.h"
#include "game_share/transfer/copier/copy_manifest_fetch.h"
#include "game_share/transfer/copier/copy_plan.h"
#include "game_share/transfer/copier/game_copier.h"
#include "game_share/transfer/copier/http_fetch.h"
#include "game_share/transfer/copier/whole_file_writer.h"

namespace quillarene {

// One copy from the manifest to the outcome: the target and the plan, three workers that fetch
// the files, the check at the end and the Steam app manifest.
class GameCopier::Run : public QObject {
public:
    Run(GameCopier& owner, const CopyCommand& command, std::shared_ptr<CopyCancel> cancel,
        Limit limit, Sink sink, Pick pick, ShouldWait shouldWait, Done done)
        : owner_(owner),
          options_(owner.options_),
          clock_(owner.clock_),
          command_(command),
          cancel_(std::move(cancel)),
          limit_(std::move(limit)),
          sink_(std::move(sink)),
          pick_(std::move(pick)),
          shouldWait_(std::move(shouldWait)),
          done_(std::move(done)) {
        if (!cancel_) cancel_ = std::make_shared<CopyCancel>();
    }

    ~Run() override {
        if (closing_.joinable()) closing_.join();
        // What was fetched is written before the run goes.
        writers_.reset();
        // Transfers must not call back into a half-destroyed run.
        for (Worker& w : workers_) dropReply(w);
        manifestFetch_.reset();
        pool_.reset();
    }

    void start();
    void cancelFlag() { cancel_->cancelled = true; }
    void cancelNow();

private:
    // Where a worker stands with its file. A try goes from Waiting (or Fresh) to Asking and
    // Taking; a held body comes back to Taking; a dropped request goes back to Waiting.
    enum class Stage {
        Idle,         // no file yet
        Parked,       // no file: waits for the writers to catch up before it takes one
        Ended,        // no file is left for it
        Fresh,        // a file of which no partial exists yet: its first try looks at no disk
        Waiting,      // a file and no request: before a try, between tries, a customer's pause
        Asking,       // the request is out, its head not in yet
        Taking,       // the head is in and the body comes
        HeldByLimit,  // the body waits for the speed limit
        HeldByDisk,   // the body waits until its writer has caught up
        HeldByBoth,
    };
    enum class Hold { Limit, Disk };
    // nextFile's loop: a file that ends inside it is taken by the loop (Again), not by a call
    // of its own.
    enum class Loop { Out, In, Again };

    struct Worker {
        int index = 0;
        Stage stage = Stage::Idle;
        Loop loop = Loop::Out;
        std::optional<TransferFile> file;
        QString local;
        QString part;
        int failures = 0;
        qint64 counted = 0;  // bytes of this file counted by this run
        qint64 have = 0;     // bytes in the partial file
        std::unique_ptr<HttpFetchPool::Fetch> reply;
        bool whole = false;  // this try fetches a small file into memory, not into its partial
        QByteArray memory;
        std::unique_ptr<QFile> out;
        // Declared after out: it ends, and writes what it holds, before the file closes.
        std::unique_ptr<ChunkWriter> writer;
        std::unique_ptr<Timer> deadline;  // head, then body stall
        qint64 deadlineAt = 0;            // monotonic ms
        qint64 timerAt = 0;               // when deadline fires, if it runs
        std::unique_ptr<Timer> wait;
        std::function<void()> afterWait;
    };

    static bool held(Stage s) {
        return s == Stage::HeldByLimit || s == Stage::HeldByDisk || s == Stage::HeldByBoth;
    }
    static bool heldBy(Stage s, Hold hold) {
        return s == Stage::HeldByBoth ||
               s == (hold == Hold::Limit ? Stage::HeldByLimit : Stage::HeldByDisk);
    }
    static bool inBody(Stage s) { return s == Stage::Taking || held(s); }
    static bool inRequest(Stage s) { return s == Stage::Asking || inBody(s); }
    static void holdBy(Worker& w, Hold hold);
    static void release(Worker& w, Hold hold);

    bool cancelled() const { return cancel_->cancelled.load(); }
    qint64 elapsedMs() const { return clock_.monotonicMs() - stopwatchStart_; }
    QString localPath(const QString& relative) const { return copyLocalPath(localDir_, relative); }

    QByteArray url(const QString& path, const QList<std::pair<QString, QString>>& query) const;
    QList<QByteArray> headerLines(qint64 from) const;
    void emitProgress(bool force, const QString& stage = QStringLiteral("copying"),
                      std::optional<QString> msg = std::nullopt);

    // Manifest phase.
    void onManifestFetched(std::optional<TransferManifest> manifest, const QString& reason);
    void onManifest(TransferManifest manifest);

    // Download phase.
    void startWorkers();
    void nextFile(Worker& w);
    void takeFile(Worker& w);
    void attempt(Worker& w);
    void onHead(Worker& w, int code, const QByteArray& range);
    bool takeBody(Worker& w, const char* data, qint64 n);
    void onDiskCaughtUp(Worker& w);
    void resumeIfFree(Worker& w);
    void onBodyEnd(Worker& w, bool ok);
    void networkFailure(Worker& w);
    void overrun(Worker& w);
    void customerPause(Worker& w);
    void finishFile(Worker& w);
    void failFile(Worker& w, const QString& reason);
    void dropReply(Worker& w);
    void closeOut(Worker& w);
    void waitFor(Worker& w, qint64 ms, std::function<void()> then);
    void armDeadline(Worker& w, qint64 ms);
    WholeFileWriter& writers();
    void writeWhole(Worker& w);
    void takeWriteFailure();
    void onWritten();
    void maybeAfterWorkers();
    void afterWorkers();
    // How the end's checks and flushes went: the reason word of a failure, or of a success.
    struct Closed {
        bool ok = false;
        std::optional<QString> reason;
    };
    Closed close() const;
    void onClosed(const Closed& closed);

    void finish(bool ok, std::optional<QString> reason);

    GameCopier& owner_;
    const Options& options_;
    Clock& clock_;
    CopyCommand command_;
    std::shared_ptr<CopyCancel> cancel_;
    Limit limit_;
    Sink sink_;
    Pick pick_;
    ShouldWait shouldWait_;
    Done done_;

    std::unique_ptr<HttpFetchPool> pool_;
    std::unique_ptr<CopyManifestFetch> manifestFetch_;

    std::optional<TransferManifest> manifest_;
    std::optional<CopyTarget> target_;
    QString localDir_;
    std::optional<CopyWorkFiles> work_;
    QList<TransferFile> todo_;
    std::deque<TransferFile> queue_;
    QSet<QString> madeDirs_;
    // To-do files that had a partial file when the run began; only we make new ones.
    QSet<QString> withPartial_;
    QByteArray fileUrlPrefix_;
    std::vector<Worker> workers_;
    qint64 total_ = 0;
    qint64 done_bytes_ = 0;
    qint64 runBytes_ = 0;
    qint64 stopwatchStart_ = 0;
    qint64 lastEmitMs_ = -1000;
    qint64 lastWaitingMs_ = -1'000'000;
    std::optional<QString> failure_;
    ByteRateLimiter limiter_;
    std::unique_ptr<WholeFileWriter> writers_;
    std::thread closing_;
    bool afterQueued_ = false;
    bool finished_ = false;
};

}  // namespace quillarene
