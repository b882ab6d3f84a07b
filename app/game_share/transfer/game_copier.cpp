#include "game_share/transfer/game_copier.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QStorageInfo>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/text_match.h"
#include "game_share/transfer/chunk_writer.h"
#include "game_share/transfer/copy_plan.h"
#include "game_share/transfer/http_fetch.h"
#include "game_share/transfer/partial_record.h"
#include "game_share/transfer/share_policy.h"
#include "game_share/transfer/whole_file_writer.h"
#include "lan/transfer_limits.h"

#include "base/file_sync.h"
#include "base/platform.h"
#include "game_share/transfer/disk_space_win32.h"

namespace quillarene {
namespace {

constexpr qint64 kMiB = 1'048'576;
constexpr qint64 kMinMargin = 268'435'456;
// Small waits are left as debt in the rate limiter rather than slept.
constexpr qint64 kMinThrottleWaitMs = 6;
// A file up to this size is fetched whole into memory and written in one step off the event
// loop: no partial or record file is made for it, and a cut body is fetched again from its
// first byte.
constexpr qint64 kSmallFile = 64 * 1024;
// Small files fetched and still being written; more wait for one of them to be done.
constexpr int kMaxPendingWrites = 4 * WholeFileWriter::kBatchFiles;

// The reason word for a file that could not be written.
QString fileFailure(const QFileDevice& file) {
    return file.error() == QFileDevice::ResourceError ? QStringLiteral("no-space")
                                                      : QStringLiteral("write-error");
}

QString percent(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Writes a small file fetched whole: its partial in one write, moved over the old file in one
// step, its record (if an older run left one) removed, its time set. The reason word of a
// failure, else nothing.
std::optional<QString> writeWholeFile(const WholeFileWriter::File& file) {
    const QString& part = file.part;
    const QString& local = file.local;
    const QByteArray& bytes = file.bytes;
    const qint64 mtime = file.mtime;
    {
        QFile out(part);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
            out.write(bytes) != bytes.size())
            return fileFailure(out);
        out.close();
        if (out.error() != QFileDevice::NoError) return fileFailure(out);
    }
    if (!replaceFile(part, local).isEmpty()) return QStringLiteral("write-error");
    QFile::remove(PartialRecord::pathFor(part));
    if (mtime > 0) {
        QFile done(local);
        if (done.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            done.setFileTime(QDateTime::fromMSecsSinceEpoch(mtime),
                             QFileDevice::FileModificationTime);
    }
    return std::nullopt;
}

// True when every file is in the folder with its manifest's size. A game's thousands of small
// files are looked at from a few threads at once.
bool allInPlace(const QList<TransferFile>& files, const QString& localDir) {
    std::atomic<bool> ok{true};
    const auto check = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && ok.load(std::memory_order_relaxed); ++i) {
            const QFileInfo local(copyLocalPath(localDir, files[i].path));
            if (!local.isFile() || local.size() != files[i].size) ok = false;
        }
    };
    constexpr qsizetype kFilesPerThread = 2000;
    const qsizetype threads = std::clamp<qsizetype>(
        std::min<qsizetype>(files.size() / kFilesPerThread, std::thread::hardware_concurrency()), 1,
        4);
    std::vector<std::thread> helpers;
    const qsizetype slice = (files.size() + threads - 1) / threads;
    for (qsizetype t = 1; t < threads; ++t)
        helpers.emplace_back(check, t * slice, std::min(files.size(), (t + 1) * slice));
    check(0, std::min(files.size(), slice));
    for (std::thread& h : helpers) h.join();
    return ok;
}

void syncToDisk(QFile& file) {
    if constexpr (kWindowsBuild) {
        file.flush();
    } else {
        syncFileToDisk(file);
    }
}

}  // namespace

std::optional<qint64> freeBytesAt(const QString& path) {
    if constexpr (kWindowsBuild) {
        const auto free = freeBytesAtWin32(QDir::toNativeSeparators(path).toStdWString());
        if (!free) return std::nullopt;
        return static_cast<qint64>(std::min<std::uint64_t>(*free, INT64_MAX));
    }
    // Drive letters exist only on Windows; elsewhere the nearest existing folder answers.
    if (hasDriveLetter(path)) return std::nullopt;
    QString probe = QDir::cleanPath(path);
    while (!probe.isEmpty() && !QFileInfo(probe).isDir()) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe) break;
        probe = parent;
    }
    QStorageInfo storage(probe);
    if (!storage.isValid() || !storage.isReady()) return std::nullopt;
    return storage.bytesAvailable();
}

qint64 requiredFreeBytes(qint64 need) {
    if (need <= 0) return 0;
    const qint64 margin = std::max<qint64>(std::llround(double(need) * 0.02), kMinMargin);
    return need > INT64_MAX - margin ? INT64_MAX : need + margin;
}

qint64 ByteRateLimiter::take(qint64 bytes, qint64 bytesPerSecond, qint64 nowMs) {
    if (bytesPerSecond <= 0) {
        started_ = false;
        return 0;
    }
    const double capacity = double(bytesPerSecond) / 10.0;
    if (!started_) {
        tokens_ = capacity;
        lastMs_ = nowMs;
        started_ = true;
    } else if (bytesPerSecond != rate_) {
        tokens_ = std::min(tokens_, capacity);
    }
    rate_ = bytesPerSecond;
    const qint64 elapsed = std::max<qint64>(0, nowMs - lastMs_);
    lastMs_ = std::max(lastMs_, nowMs);
    tokens_ = std::min(capacity, tokens_ + double(elapsed) * double(bytesPerSecond) / 1000.0);
    tokens_ -= double(bytes);
    if (tokens_ >= 0) return 0;
    return qint64(std::ceil(-tokens_ * 1000.0 / double(bytesPerSecond)));
}

// ---- one run ----------------------------------------------------------------------------------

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
        // What was fetched is written before the run goes.
        writers_.reset();
        // Transfers must not call back into a half-destroyed run.
        for (Worker& w : workers_) dropReply(w);
        dropManifestReply();
        pool_.reset();
    }

    void start();
    void cancelFlag() { cancel_->cancelled = true; }
    void cancelNow();

private:
    struct Worker {
        int index = 0;
        bool ended = false;
        std::optional<TransferFile> file;
        QString local;
        QString part;
        int failures = 0;
        qint64 counted = 0;  // bytes of this file counted by this run
        qint64 have = 0;     // bytes in the partial file
        std::unique_ptr<HttpFetchPool::Fetch> reply;
        bool headSeen = false;
        bool gateWaiting = false;
        bool diskWaiting = false;  // held until its writer has caught up
        bool whole = false;        // a small file, fetched into memory
        bool parked = false;       // waits for a small file's write to end
        bool fresh = false;        // no partial of this file exists yet
        bool stepping = false;     // in nextFile's loop: a file done meanwhile is queued there
        bool again = false;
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

    bool cancelled() const { return cancel_->cancelled.load(); }
    qint64 elapsedMs() const { return clock_.monotonicMs() - stopwatchStart_; }
    QString localPath(const QString& relative) const { return copyLocalPath(localDir_, relative); }

    QByteArray url(const QString& path, const QList<std::pair<QString, QString>>& query) const;
    QList<QByteArray> headerLines(qint64 from) const;
    void emitProgress(bool force, const QString& stage = QStringLiteral("copying"),
                      std::optional<QString> msg = std::nullopt);

    // Manifest phase.
    void sendManifestRequest();
    void onManifestHead(int code);
    void onManifestFinished(bool ok);
    void manifestFailed(const QString& reason);
    void dropManifestReply();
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
    void customerPause(Worker& w);
    void finishFile(Worker& w);
    void failFile(Worker& w, const QString& reason);
    void dropReply(Worker& w);
    void closeOut(Worker& w);
    void waitFor(Worker& w, qint64 ms, std::function<void()> then);
    void armDeadline(Worker& w, qint64 ms);
    bool busyRetryAllowed() const;
    void writeWhole(Worker& w);
    void takeWriteFailure();
    void onWritten();
    void maybeAfterWorkers();
    void afterWorkers();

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
    std::unique_ptr<HttpFetchPool::Fetch> manifestReply_;
    QByteArray manifestBody_;
    std::unique_ptr<Timer> manifestDeadline_;
    std::unique_ptr<Timer> manifestWait_;
    bool manifestHeadSeen_ = false;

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
    bool afterQueued_ = false;
    bool finished_ = false;
};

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
    sendManifestRequest();
}

void GameCopier::Run::cancelNow() {
    cancel_->cancelled = true;
    if (finished_) return;
    if (manifestReply_ || manifestWait_) {
        dropManifestReply();
        manifestWait_.reset();
        return finish(false, QStringLiteral("cancelled"));
    }
    for (Worker& w : workers_)
        if (!w.ended && w.file) failFile(w, QStringLiteral("cancelled"));
}

// ---- manifest -----------------------------------------------------------------------------------

void GameCopier::Run::sendManifestRequest() {
    manifestHeadSeen_ = false;
    manifestBody_.clear();
    manifestDeadline_ = clock_.createTimer();
    manifestDeadline_->setSingleShot(true);
    connect(manifestDeadline_.get(), &Timer::timeout, this,
            [this] { manifestFailed(QStringLiteral("source-offline")); });
    HttpFetchPool::Hooks hooks;
    hooks.sent = [this] {
        if (!manifestHeadSeen_ && manifestDeadline_)
            manifestDeadline_->start(
                std::max<qint64>(0, options_.manifestHeadMs - options_.connectTimeoutMs));
    };
    hooks.head = [this](int code, const QByteArray&) { onManifestHead(code); };
    hooks.body = [this](const char* data, qint64 n) {
        if (!manifestReply_ || !manifestHeadSeen_) return false;
        // Refused before the bytes past the largest honest manifest are held.
        if (manifestBody_.size() + n > kMaxManifestJsonBytes) {
            manifestFailed(QStringLiteral("bad-manifest"));
            return false;
        }
        manifestBody_.append(data, n);
        return true;
    };
    hooks.done = [this](bool ok) { onManifestFinished(ok); };
    manifestReply_ = pool_->get(
        url(QStringLiteral("/xfer/manifest"),
            {{QStringLiteral("key"), command_.key}, {QStringLiteral("dst"), options_.dstId}}),
        headerLines(0), std::move(hooks));
    manifestDeadline_->start(std::min(options_.connectTimeoutMs, options_.manifestHeadMs));
}

void GameCopier::Run::onManifestHead(int code) {
    if (!manifestReply_ || manifestHeadSeen_) return;
    manifestHeadSeen_ = true;
    if (code == 200) {
        manifestDeadline_->start(options_.manifestBodyMs);
        return;
    }
    if (code == 400 || code == 403 || code == 404)
        return manifestFailed(QStringLiteral("source-refused"));
    if (code == 503 && busyRetryAllowed()) {
        // The source is serving others; ask again without giving up the copy.
        dropManifestReply();
        manifestWait_ = clock_.createTimer();
        manifestWait_->setSingleShot(true);
        connect(manifestWait_.get(), &Timer::timeout, this, [this] {
            manifestWait_.reset();
            if (cancelled()) return finish(false, QStringLiteral("cancelled"));
            sendManifestRequest();
        });
        manifestWait_->start(options_.busyRetryMs);
        return;
    }
    manifestFailed(QStringLiteral("source-offline"));
}

void GameCopier::Run::onManifestFinished(bool ok) {
    if (!manifestReply_) return;
    if (!ok || !manifestHeadSeen_) return manifestFailed(QStringLiteral("source-offline"));
    QByteArray body = std::move(manifestBody_);
    dropManifestReply();
    // Checked in place and dropped once parsed: a big manifest is held once at a time.
    if (!QByteArrayView(body).isValidUtf8()) return manifestFailed(QStringLiteral("bad-manifest"));
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    body = QByteArray();
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return manifestFailed(QStringLiteral("bad-manifest"));
    std::optional<TransferManifest> manifest = TransferManifest::fromJson(doc.object());
    doc = QJsonDocument();
    if (!manifest) return manifestFailed(QStringLiteral("bad-manifest"));
    // The app manifest lands in Steam's own folder: only the ordered game's name may be used.
    if (manifest->acfName && command_.key.startsWith(QLatin1String("steam:")) &&
        *manifest->acfName != steamManifestName(command_.key.mid(6)))
        return manifestFailed(QStringLiteral("bad-manifest"));
    onManifest(std::move(*manifest));
}

void GameCopier::Run::manifestFailed(const QString& reason) {
    dropManifestReply();
    finish(false, reason);
}

void GameCopier::Run::dropManifestReply() {
    manifestDeadline_.reset();
    manifestReply_.reset();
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

// ---- download -----------------------------------------------------------------------------------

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
    if (w.stepping) {
        w.again = true;
        return;
    }
    w.stepping = true;
    do {
        w.again = false;
        takeFile(w);
    } while (w.again);
    w.stepping = false;
}

void GameCopier::Run::takeFile(Worker& w) {
    w.file.reset();
    w.memory = QByteArray();
    takeWriteFailure();
    if (failure_ || cancelled() || queue_.empty()) {
        if (!w.ended) {
            w.ended = true;
            maybeAfterWorkers();
        }
        return;
    }
    if (writers_ && writers_->pending() >= kMaxPendingWrites) {
        // Looked at again after asking to hear: a write may have ended in between.
        writers_->flush();
        writers_->listen();
        if (writers_->pending() >= kMaxPendingWrites) {
            w.parked = true;
            return;
        }
    }
    w.file = queue_.front();
    queue_.pop_front();
    w.local = localPath(w.file->path);
    w.part = work_->partFor(w.file->path);
    w.failures = 0;
    w.counted = 0;
    w.fresh = !withPartial_.contains(w.file->path);
    // Games hold thousands of files in few folders: each folder is made once per run.
    const QString parent = QFileInfo(w.local).path();
    if (!madeDirs_.contains(parent)) {
        if (!QDir().mkpath(parent)) return failFile(w, QStringLiteral("write-error"));
        madeDirs_.insert(parent);
    }
    attempt(w);
}

void GameCopier::Run::attempt(Worker& w) {
    if (cancelled()) return failFile(w, QStringLiteral("cancelled"));
    // A file's first try, with no partial from an earlier run, has nothing on disk to look at.
    const bool fresh = w.fresh;
    w.fresh = false;
    bool matches = false;
    w.have = 0;
    if (!fresh) {
        const QFileInfo part(w.part);
        w.have = part.isFile() ? part.size() : 0;
        // Its length alone does not say which version of the file a partial began: one from
        // another size or time, or with no record, is thrown away.
        matches = PartialRecord::holds(w.part, *w.file);
        if (part.isFile() && (w.have > w.file->size || !matches)) {
            if (!QFile::remove(w.part)) return failFile(w, QStringLiteral("write-error"));
            w.have = 0;
        }
    }
    if (w.have == w.file->size) return finishFile(w);
    w.whole = w.have == 0 && w.file->size <= kSmallFile;
    if (w.whole) {
        // What an earlier try of this file brought was held in memory only: it comes again.
        done_bytes_ -= w.counted;
        runBytes_ -= w.counted;
        w.counted = 0;
    }
    w.memory.clear();
    // The record is in place before the first byte of the partial.
    if (!w.whole && !matches &&
        !PartialRecord::of(*w.file).write(PartialRecord::pathFor(w.part)).isEmpty())
        return failFile(w, QStringLiteral("write-error"));

    w.headSeen = false;
    w.gateWaiting = false;
    w.diskWaiting = false;
    Worker* wp = &w;
    HttpFetchPool::Hooks hooks;
    hooks.sent = [this, wp] {
        if (!wp->headSeen)
            armDeadline(*wp, std::max<qint64>(1, options_.fileHeadMs - options_.connectTimeoutMs));
    };
    hooks.head = [this, wp](int code, const QByteArray& range) { onHead(*wp, code, range); };
    hooks.body = [this, wp](const char* data, qint64 n) { return takeBody(*wp, data, n); };
    hooks.done = [this, wp](bool ok) { onBodyEnd(*wp, ok); };
    // The part before the path is the same for every file of the run.
    if (fileUrlPrefix_.isEmpty())
        fileUrlPrefix_ = url(QStringLiteral("/xfer/file"), {{QStringLiteral("key"), command_.key},
                                                            {QStringLiteral("dst"), options_.dstId},
                                                            {QStringLiteral("p"), QString()}});
    w.reply = pool_->get(fileUrlPrefix_ + QUrl::toPercentEncoding(w.file->path),
                         headerLines(w.have), std::move(hooks));
    armDeadline(w, std::min(options_.connectTimeoutMs, options_.fileHeadMs));
}

// Every chunk of a body moves the stall deadline on. The timer is set again only when the new
// deadline comes before the one it runs to; one that fires early sets itself for what is left.
void GameCopier::Run::armDeadline(Worker& w, qint64 ms) {
    const qint64 now = clock_.monotonicMs();
    if (!w.deadline) {
        w.deadline = clock_.createTimer();
        w.deadline->setSingleShot(true);
        Worker* wp = &w;
        connect(w.deadline.get(), &Timer::timeout, this, [this, wp] {
            if (!wp->reply) return;
            const qint64 left = wp->deadlineAt - clock_.monotonicMs();
            if (left > 0) {
                wp->timerAt = wp->deadlineAt;
                wp->deadline->start(left);
                return;
            }
            networkFailure(*wp);
        });
    }
    w.deadlineAt = now + ms;
    if (w.deadline->isActive() && w.timerAt <= w.deadlineAt) return;
    w.timerAt = w.deadlineAt;
    w.deadline->start(ms);
}

void GameCopier::Run::onHead(Worker& w, int code, const QByteArray& range) {
    if (!w.reply || w.headSeen) return;
    w.headSeen = true;
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append;
    if (code == 200) {
        if (w.have > 0) {
            // The source ignored the range: the file starts again from its first byte.
            done_bytes_ -= w.counted;
            runBytes_ -= w.counted;
            w.counted = 0;
            w.have = 0;
            mode = QIODevice::WriteOnly | QIODevice::Truncate;
        }
    } else if (code == 206) {
        if (!range.startsWith("bytes " + QByteArray::number(w.have) + '-'))
            return networkFailure(w);
    } else if (code == 400 || code == 403 || code == 404) {
        return failFile(w, QStringLiteral("source-refused"));
    } else if (code == 503 && busyRetryAllowed()) {
        // A busy source costs no attempt: wait and ask again while the token holds.
        dropReply(w);
        return waitFor(w, options_.busyRetryMs, [this, &w] { attempt(w); });
    } else {
        return networkFailure(w);
    }
    if (w.whole) {
        w.memory.reserve(w.file->size);
        return armDeadline(w, options_.stallMs);
    }
    if (!w.writer) {
        Worker* wp = &w;
        w.writer = std::make_unique<ChunkWriter>(options_.diskQueueBytes, [this, wp] {
            // The run ends its writers before it goes, so it is still here.
            QMetaObject::invokeMethod(
                this, [this, wp] { onDiskCaughtUp(*wp); }, Qt::QueuedConnection);
        });
    }
    w.out = std::make_unique<QFile>(w.part);
    if (!w.out->open(mode | QIODevice::Unbuffered)) {
        const QString reason = fileFailure(*w.out);
        return failFile(w, reason);
    }
    armDeadline(w, options_.stallMs);
}

// Body bytes go from libcurl's buffer straight into the partial file.
bool GameCopier::Run::takeBody(Worker& w, const char* data, qint64 n) {
    if (!w.reply || (!w.out && !w.whole)) return false;
    if (cancelled()) {
        failFile(w, QStringLiteral("cancelled"));
        return false;
    }
    if (w.have + n > w.file->size) {
        networkFailure(w);
        return false;
    }
    if (w.whole) {
        w.memory.append(data, n);
    } else {
        if (w.writer->failed()) {
            w.writer->drain();
            const QString reason = fileFailure(*w.out);
            failFile(w, reason);
            return false;
        }
        if (w.writer->write(w.out.get(), data, n)) w.diskWaiting = true;
    }
    w.have += n;
    w.counted += n;
    done_bytes_ += n;
    runBytes_ += n;
    armDeadline(w, options_.stallMs);
    emitProgress(false);

    if (cancelled()) {
        failFile(w, QStringLiteral("cancelled"));
        return false;
    }
    if (shouldWait_ && shouldWait_()) {
        // A paused copy holds none of the source's request slots: it asks again later
        // for the rest of the file.
        dropReply(w);
        closeOut(w);
        customerPause(w);
        return false;
    }
    const qint64 lim = limit_ ? limit_() : 0;
    const qint64 bytesPerSecond = lim > 0 && lim < INT64_MAX / kMiB ? lim * kMiB : 0;
    const qint64 waitMs = limiter_.take(n, bytesPerSecond, clock_.monotonicMs());
    if (waitMs >= kMinThrottleWaitMs) {
        // The socket is left unread meanwhile, so the source slows down with us.
        w.gateWaiting = true;
        Worker* wp = &w;
        waitFor(w, waitMs, [this, wp] {
            wp->gateWaiting = false;
            resumeIfFree(*wp);
        });
    }
    if (w.gateWaiting || w.diskWaiting) {
        // A wait is not a stall: the deadline starts again when the body does.
        if (w.deadline) w.deadline->stop();
        w.reply->hold();
    }
    return true;
}

void GameCopier::Run::onDiskCaughtUp(Worker& w) {
    if (!w.diskWaiting) return;
    w.diskWaiting = false;
    resumeIfFree(w);
}

void GameCopier::Run::resumeIfFree(Worker& w) {
    if (!w.reply || w.gateWaiting || w.diskWaiting) return;
    armDeadline(w, options_.stallMs);
    w.reply->resume();
}

void GameCopier::Run::onBodyEnd(Worker& w, bool ok) {
    if (!w.reply) return;
    if (!w.headSeen) return networkFailure(w);
    dropReply(w);
    if (w.whole) {
        if (!ok || w.memory.size() != w.file->size) return networkFailure(w);
        return writeWhole(w);
    }
    if (w.out) {
        const bool written = w.writer->drain();
        w.out->flush();
        if (!written || w.out->error() != QFileDevice::NoError) {
            const QString reason = fileFailure(*w.out);
            return failFile(w, reason);
        }
    }
    closeOut(w);
    if (!ok || QFileInfo(w.part).size() != w.file->size) return networkFailure(w);
    finishFile(w);
}

void GameCopier::Run::networkFailure(Worker& w) {
    dropReply(w);
    closeOut(w);
    if (cancelled()) return failFile(w, QStringLiteral("cancelled"));
    ++w.failures;
    if (w.failures >= options_.attempts) return failFile(w, QStringLiteral("timeout"));
    waitFor(w, qint64(w.failures) * options_.retryStepMs, [this, &w] { attempt(w); });
}

void GameCopier::Run::customerPause(Worker& w) {
    if (cancelled()) return failFile(w, QStringLiteral("cancelled"));
    if (!(shouldWait_ && shouldWait_())) return attempt(w);
    // The workers pause together; one report per poll is enough.
    const qint64 now = elapsedMs();
    if (now - lastWaitingMs_ >= options_.customerPollMs / 2) {
        lastWaitingMs_ = now;
        emitProgress(true, QStringLiteral("waiting"), QStringLiteral("customer-active"));
    }
    waitFor(w, options_.customerPollMs, [this, &w] { customerPause(w); });
}

void GameCopier::Run::finishFile(Worker& w) {
    dropReply(w);
    closeOut(w);
    if (!QFileInfo::exists(w.part)) {
        QFile empty(w.part);
        if (!empty.open(QIODevice::WriteOnly)) {
            const QString reason = fileFailure(empty);
            return failFile(w, reason);
        }
    }
    // One step: an older copy of the file stays until the new one takes its place.
    if (!replaceFile(w.part, w.local).isEmpty()) return failFile(w, QStringLiteral("write-error"));
    QFile::remove(PartialRecord::pathFor(w.part));
    if (w.file->mtime > 0) {
        QFile done(w.local);
        if (done.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            done.setFileTime(QDateTime::fromMSecsSinceEpoch(w.file->mtime),
                             QFileDevice::FileModificationTime);
    }
    nextFile(w);
}

void GameCopier::Run::failFile(Worker& w, const QString& reason) {
    dropReply(w);
    closeOut(w);
    w.wait.reset();
    w.afterWait = nullptr;
    w.gateWaiting = false;
    w.diskWaiting = false;
    if (!failure_) failure_ = reason;
    nextFile(w);
}

void GameCopier::Run::dropReply(Worker& w) {
    if (w.deadline) w.deadline->stop();
    w.reply.reset();
}

void GameCopier::Run::closeOut(Worker& w) {
    if (!w.out) return;
    // The partial's length is read next: what was received is in it first.
    w.writer->drain();
    w.out->close();
    w.out.reset();
}

void GameCopier::Run::waitFor(Worker& w, qint64 ms, std::function<void()> then) {
    w.afterWait = std::move(then);
    w.wait = clock_.createTimer();
    w.wait->setSingleShot(true);
    Worker* wp = &w;
    connect(w.wait.get(), &Timer::timeout, this, [wp] {
        auto next = std::move(wp->afterWait);
        wp->afterWait = nullptr;
        // The timer is replaced by the next wait, if any; drop it only after this call.
        std::unique_ptr<Timer> keep = std::move(wp->wait);
        if (next) next();
        if (keep) keep.release()->deleteLater();
    });
    w.wait->start(ms);
}

void GameCopier::Run::writeWhole(Worker& w) {
    if (!writers_)
        writers_ = std::make_unique<WholeFileWriter>(2, &writeWholeFile, [this] {
            // The run waits for its writers before it goes, so it is still here.
            QMetaObject::invokeMethod(
                this, [this] { onWritten(); }, Qt::QueuedConnection);
        });
    writers_->add({w.part, w.local, std::move(w.memory), w.file->mtime});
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
        if (!w.parked) continue;
        w.parked = false;
        nextFile(w);
    }
    maybeAfterWorkers();
}

void GameCopier::Run::maybeAfterWorkers() {
    if (afterQueued_) return;
    for (const Worker& other : workers_)
        if (!other.ended) return;
    if (writers_ && writers_->pending() > 0) {
        // The workers are done: what they fetched is written now, and the run hears the end.
        writers_->flush();
        writers_->listen();
        if (writers_->pending() > 0) return;
    }
    takeWriteFailure();
    afterQueued_ = true;
    // Called from inside a worker: the outcome is taken after it has unwound.
    QMetaObject::invokeMethod(
        this, [this] { afterWorkers(); }, Qt::QueuedConnection);
}

bool GameCopier::Run::busyRetryAllowed() const {
    const std::optional<qint64> expiry = transferTokenExpiry(command_.tok);
    return expiry && clock_.now().toMSecsSinceEpoch() < *expiry;
}

void GameCopier::Run::afterWorkers() {
    if (finished_) return;
    if (cancelled()) return finish(false, QStringLiteral("cancelled"));
    if (failure_) return finish(false, failure_);
    emitProgress(true, QStringLiteral("finishing"));
    if (!allInPlace(todo_, localDir_)) return finish(false, QStringLiteral("verify"));
    std::optional<QString> reason;
    if (manifest_->acfName && manifest_->acf && target_->acfPath) {
        const QString acfPath = options_.files.toLocal(*target_->acfPath);
        const QString tmpPath = acfPath + QStringLiteral(".qxtmp");
        if (!QDir().mkpath(QFileInfo(acfPath).path()))
            return finish(false, QStringLiteral("write-error"));
        QFile tmp(tmpPath);
        if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return finish(false, fileFailure(tmp));
        const QByteArray text = manifest_->acf->toUtf8();
        if (tmp.write(text) != text.size()) return finish(false, fileFailure(tmp));
        syncToDisk(tmp);
        tmp.close();
        if (!replaceFile(tmpPath, acfPath).isEmpty())
            return finish(false, QStringLiteral("write-error"));
        reason = QStringLiteral("steam-restart");
    }
    // Every partial has become its file: the working folder goes when nothing else is in it.
    QDir().rmdir(work_->folder());
    done_bytes_ = total_;
    emitProgress(true, QStringLiteral("finishing"));
    finish(true, reason);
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
    dropManifestReply();
    manifestWait_.reset();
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
