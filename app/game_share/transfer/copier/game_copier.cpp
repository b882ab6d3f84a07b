#include "game_share/transfer/copier/game_copier.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "game_share/pc_files.h"
#include "game_share/transfer/copier/copy_files.h"
#include "game_share/transfer/copier/copy_run.h"
#include "game_share/transfer/copier/disk/disk_write.h"
#include "game_share/transfer/copier/partial_record.h"
#include "game_share/transfer/shared/share_policy.h"

namespace quillarene {
namespace {

// Threads that write the small files fetched whole and, with a sync that does not wait for the
// disk, put every file in place.
constexpr int kWriteThreads = 2;
// With a sync that flushes each file, threads that flush and place them. A flush mostly waits
// for the disk, and the flushes that wait together are written together: a game of 20,000
// small files needs many at once to be flushed in about the time it is copied.
constexpr int kPlaceThreads = 16;
// Small files fetched and not yet written (at most 64 KiB each); more wait for one of them.
constexpr int kMaxUnwritten = 4 * WholeFileWriter::kBatchFiles;
// Files written and waiting for their flush; more wait for one of them.
constexpr int kMaxPending = 2048;

QString percent(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

QByteArray GameCopier::Run::url(const QString& path,
                                const QList<std::pair<QString, QString>>& query) const {
    QString q;
    for (const auto& [k, v] : query) {
        if (!q.isEmpty()) q += u'&';
        q += percent(k) + u'=' + percent(v);
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(command_.host);
    url.setPort(int(command_.port));
    url.setPath(path);
    url.setQuery(q, QUrl::StrictMode);
    return url.toEncoded();
}

QList<QByteArray> GameCopier::Run::headerLines(qint64 from) const {
    // The token is the hub's word for this one copy; a line break in it would add headers.
    QByteArray token = command_.tok.toUtf8();
    token.replace('\r', "").replace('\n', "");
    QList<QByteArray> lines = {"x-xfer-token: " + token, "accept-encoding: identity"};
    if (from > 0) lines.append("range: bytes=" + QByteArray::number(from) + '-');
    return lines;
}

void GameCopier::Run::emitProgress(bool force, const QString& stage, std::optional<QString> msg) {
    const qint64 now = elapsedMs();
    if (!force && now - lastEmitMs_ < options_.progressEveryMs) return;
    lastEmitMs_ = now;
    const qint64 speed = now < 1 ? 0 : std::llround(double(runBytes_) * 1000.0 / double(now));
    if (sink_) sink_(CopyProgress{command_.job, stage, done_bytes_, total_, speed, std::move(msg)});
}

void GameCopier::Run::start() {
    pool_ = std::make_unique<HttpFetchPool>();
    emitProgress(true, QStringLiteral("checking"));
    if (cancelled()) return finish(false, QStringLiteral("cancelled"));
    manifestFetch_ = std::make_unique<CopyManifestFetch>(
        *pool_, clock_,
        CopyManifestFetch::Times{options_.connectTimeoutMs, options_.manifestHeadMs,
                                 options_.manifestBodyMs},
        url(QStringLiteral("/xfer/manifest"),
            {{QStringLiteral("key"), command_.key}, {QStringLiteral("dst"), options_.dstId}}),
        headerLines(0), [this](std::optional<TransferManifest> manifest, const QString& reason) {
            onManifestFetched(std::move(manifest), reason);
        });
    manifestFetch_->start();
}

void GameCopier::Run::cancelNow() {
    cancel_->cancelled = true;
    if (finished_) return;
    if (manifestFetch_ && manifestFetch_->active()) {
        manifestFetch_->stop();
        return finish(false, QStringLiteral("cancelled"));
    }
    for (Worker& w : workers_)
        if (w.stage != Stage::Ended && w.file) failFile(w, QStringLiteral("cancelled"));
}

// ---- manifest -----------------------------------------------------------------------------------

void GameCopier::Run::onManifestFetched(std::optional<TransferManifest> manifest,
                                        const QString& reason) {
    if (!manifest) return finish(false, reason);
    // The app manifest lands in Steam's own folder: only the ordered game's name may be used.
    if (manifest->acfName && command_.key.startsWith(QLatin1String("steam:")) &&
        *manifest->acfName != steamManifestName(command_.key.mid(6)))
        return finish(false, QStringLiteral("bad-manifest"));
    onManifest(std::move(*manifest));
}

void GameCopier::Run::onManifest(TransferManifest manifest) {
    if (cancelled()) return finish(false, QStringLiteral("cancelled"));
    manifest_ = std::move(manifest);
    target_ = pick_ ? pick_(*manifest_) : std::nullopt;
    if (!target_) return finish(false, QStringLiteral("no-drive"));
    if (!options_.freeBytes || !options_.freeBytes(target_->dir))
        return finish(false, QStringLiteral("no-drive"));
    localDir_ = options_.files.toLocal(target_->dir);
    while (localDir_.size() > 1 && (localDir_.endsWith(u'/') || localDir_.endsWith(u'\\')))
        localDir_.chop(1);

    work_.emplace(localDir_, options_.partialSuffix);
    if (!adoptOlderPartials(*manifest_, localDir_, *work_))
        return finish(false, QStringLiteral("write-error"));
    std::optional<CopyPlan> plan = planCopy(*manifest_, localDir_, *work_);
    if (!plan) return finish(false, QStringLiteral("bad-manifest"));
    const qint64 free = options_.freeBytes(target_->dir).value_or(0);
    if (plan->need() > 0 && free < requiredFreeBytes(plan->need()))
        return finish(false, QStringLiteral("no-space"));

    total_ = plan->total;
    done_bytes_ = total_ - plan->todoBytes;
    todo_ = std::move(plan->todo);
    withPartial_ = std::move(plan->withPartial);
    runBytes_ = 0;
    stopwatchStart_ = clock_.monotonicMs();
    lastEmitMs_ = -1000;
    if (!QDir().mkpath(localDir_)) return finish(false, QStringLiteral("write-error"));
    if (!todo_.isEmpty() && !QDir().mkpath(work_->folder()))
        return finish(false, QStringLiteral("write-error"));
    emitProgress(true);
    startWorkers();
}

// ---- workers ------------------------------------------------------------------------------------

void GameCopier::Run::startWorkers() {
    queue_.assign(todo_.begin(), todo_.end());
    failure_.reset();
    workers_.resize(std::max(1, options_.workers));
    for (size_t i = 0; i < workers_.size(); ++i) workers_[i].index = int(i);
    // The vector stays put from here on: workers are referred to by address.
    for (Worker& w : workers_) nextFile(w);
}

// Files that need no request (empty, or their partial already whole) end inside takeFile and
// come back here: the loop takes the next one, so a long run of them costs no stack.
void GameCopier::Run::nextFile(Worker& w) {
    if (w.loop != Loop::Out) {
        w.loop = Loop::Again;
        return;
    }
    do {
        w.loop = Loop::In;
        takeFile(w);
    } while (w.loop == Loop::Again);
    w.loop = Loop::Out;
}

void GameCopier::Run::takeFile(Worker& w) {
    w.file.reset();
    w.memory = QByteArray();
    takeWriteFailure();
    if (failure_ || cancelled() || queue_.empty()) {
        if (w.stage != Stage::Ended) {
            w.stage = Stage::Ended;
            maybeAfterWorkers();
        }
        return;
    }
    const auto full = [this] {
        return writers_->unwritten() >= kMaxUnwritten || writers_->pending() >= kMaxPending;
    };
    if (writers_ && full()) {
        // Looked at again after asking to hear: a write may have ended in between.
        writers_->flush();
        writers_->listen();
        if (full()) {
            w.stage = Stage::Parked;
            return;
        }
    }
    w.file = queue_.front();
    queue_.pop_front();
    w.local = localPath(w.file->path);
    w.part = work_->partFor(w.file->path);
    w.failures = 0;
    w.counted = 0;
    w.stage = withPartial_.contains(w.file->path) ? Stage::Waiting : Stage::Fresh;
    // Games hold thousands of files in few folders: each folder is made once per run.
    const QString parent = QFileInfo(w.local).path();
    if (!madeDirs_.contains(parent)) {
        if (!QDir().mkpath(parent)) return failFile(w, QStringLiteral("write-error"));
        madeDirs_.insert(parent);
    }
    attempt(w);
}

WholeFileWriter& GameCopier::Run::writers() {
    if (writers_) return *writers_;
    // The run waits for its writers before it goes, so it is still here.
    auto written = [this] {
        QMetaObject::invokeMethod(
            this, [this] { onWritten(); }, Qt::QueuedConnection);
    };
    CopySync* sync = options_.sync.get();
    if (sync && sync->flushesEachFile())
        writers_ = std::make_unique<WholeFileWriter>(
            kWriteThreads, [sync](const WholeFileWriter::File& f) { return writePart(f, sync); },
            kPlaceThreads, [sync](const WholeFileWriter::File& f) { return placeFile(f, sync); },
            std::move(written));
    else
        writers_ = std::make_unique<WholeFileWriter>(
            kWriteThreads,
            [sync](const WholeFileWriter::File& f) { return writeWholeFile(f, sync); },
            std::move(written));
    return *writers_;
}

void GameCopier::Run::writeWhole(Worker& w) {
    writers().add({w.part, w.local, std::move(w.memory), w.file->mtime});
    // The next file is fetched while this one is written.
    nextFile(w);
}

void GameCopier::Run::takeWriteFailure() {
    if (!writers_) return;
    std::optional<QString> failure = writers_->takeFailure();
    if (failure && !failure_) failure_ = std::move(failure);
}

void GameCopier::Run::onWritten() {
    takeWriteFailure();
    for (Worker& w : workers_) {
        if (w.stage != Stage::Parked) continue;
        w.stage = Stage::Idle;
        nextFile(w);
    }
    maybeAfterWorkers();
}

void GameCopier::Run::maybeAfterWorkers() {
    if (afterQueued_) return;
    for (const Worker& other : workers_)
        if (other.stage != Stage::Ended) return;
    if (writers_ && writers_->pending() > 0) {
        // The workers are done: what they fetched is written and placed now, and the run hears
        // the end.
        writers_->drain();
        writers_->listen();
        if (writers_->pending() > 0) return;
    }
    takeWriteFailure();
    afterQueued_ = true;
    // Called from inside a worker: the outcome is taken after it has unwound.
    QMetaObject::invokeMethod(
        this, [this] { afterWorkers(); }, Qt::QueuedConnection);
}

void GameCopier::Run::afterWorkers() {
    if (finished_) return;
    if (cancelled()) return finish(false, QStringLiteral("cancelled"));
    if (failure_) return finish(false, failure_);
    emitProgress(true, QStringLiteral("finishing"));
    // The check of every file and the flushes of the end wait for the disk: off the event loop.
    closing_ = std::thread([this] {
        Closed closed = close();
        QMetaObject::invokeMethod(
            this, [this, closed] { onClosed(closed); }, Qt::QueuedConnection);
    });
}

// On the closing thread: nothing else touches the run's files any more.
GameCopier::Run::Closed GameCopier::Run::close() const {
    if (!allInPlace(todo_, localDir_)) return {false, QStringLiteral("verify")};
    // What was copied, and the folder entries that name it, are on the disk before "done".
    if (options_.sync && !todo_.isEmpty())
        if (const DiskError error = options_.sync->allWritten(localDir_); error.failed())
            return {false, diskFailure(error)};
    std::optional<QString> reason;
    if (manifest_->acfName && manifest_->acf && target_->acfPath) {
        const QString acfPath = options_.files.toLocal(*target_->acfPath);
        const QString tmpPath = acfPath + QStringLiteral(".qxtmp");
        if (!QDir().mkpath(QFileInfo(acfPath).path()))
            return {false, QStringLiteral("write-error")};
        QFile tmp(tmpPath);
        if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return {false, fileFailure(tmp)};
        const QByteArray text = manifest_->acf->toUtf8();
        if (const DiskError error = writeAll(tmp, text.constData(), text.size()); error.failed())
            return {false, diskFailure(error)};
        if (options_.sync)
            if (const DiskError error = options_.sync->flushNow(tmp); error.failed())
                return {false, diskFailure(error)};
        tmp.close();
        if (!replaceFile(tmpPath, acfPath).isEmpty()) return {false, QStringLiteral("write-error")};
        if (options_.sync)
            if (const DiskError error = options_.sync->allWritten(QFileInfo(acfPath).path());
                error.failed())
                return {false, diskFailure(error)};
        reason = QStringLiteral("steam-restart");
    }
    // Every to-do file is in place: what is left in the working folder are partials of files
    // the manifest no longer names.
    removeLocalTree(work_->folder());
    return {true, reason};
}

void GameCopier::Run::onClosed(const Closed& closed) {
    if (finished_) return;
    if (!closed.ok) return finish(false, closed.reason);
    done_bytes_ = total_;
    emitProgress(true, QStringLiteral("finishing"));
    finish(true, closed.reason);
}

void GameCopier::Run::finish(bool ok, std::optional<QString> reason) {
    if (finished_) return;
    finished_ = true;
    for (Worker& w : workers_) {
        dropReply(w);
        closeOut(w);
        w.wait.reset();
        w.afterWait = nullptr;
    }
    if (manifestFetch_) manifestFetch_->stop();
    CopyOutcome outcome;
    outcome.ok = ok;
    outcome.reason = std::move(reason);
    if (ok) {
        outcome.manifest = manifest_;
        outcome.dir = target_->dir;
    }
    // The outcome always arrives from the event loop, after this run has unwound.
    GameCopier* owner = &owner_;
    QMetaObject::invokeMethod(
        owner,
        [owner, outcome] {
            Run* run = owner->run_.release();
            owner->running_ = false;
            Done done = run ? std::move(run->done_) : Done{};
            if (run) run->deleteLater();
            if (done) done(outcome);
        },
        Qt::QueuedConnection);
}

// ---- GameCopier ---------------------------------------------------------------------------------

GameCopier::GameCopier(Options options, Clock& clock, QObject* parent)
    : QObject(parent), options_(std::move(options)), clock_(clock) {}

GameCopier::~GameCopier() = default;

void GameCopier::copy(const CopyCommand& command, std::shared_ptr<CopyCancel> cancel, Limit limit,
                      Sink sink, Pick pick, ShouldWait shouldWait, Done done) {
    if (running_) {
        // One run per copier; a second order is answered at once.
        CopyOutcome busy;
        busy.reason = QStringLiteral("busy");
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done), busy] {
                if (done) done(busy);
            },
            Qt::QueuedConnection);
        return;
    }
    running_ = true;
    run_ =
        std::make_unique<Run>(*this, command, std::move(cancel), std::move(limit), std::move(sink),
                              std::move(pick), std::move(shouldWait), std::move(done));
    run_->start();
}

void GameCopier::cancel() {
    if (!run_) return;
    run_->cancelFlag();
    // Aborting from the event loop keeps a sink that cancels from pulling the floor from
    // under the worker that called it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (run_) run_->cancelNow();
        },
        Qt::QueuedConnection);
}

}  // namespace quillarene
