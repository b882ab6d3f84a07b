// One worker's download of one file: its tries, the head, the body into its partial or into
// memory, the waits for the disk, the speed limit and a customer, and the file's end.
#include "game_share/transfer/copier/copy_run.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>

#include "game_share/transfer/copier/copy_files.h"
#include "game_share/transfer/copier/partial_record.h"

namespace quillarene {
namespace {

constexpr qint64 kMiB = 1'048'576;
// Small waits are left as debt in the rate limiter rather than slept.
constexpr qint64 kMinThrottleWaitMs = 6;
// A file up to this size is fetched whole into memory and written in one step off the event
// loop: no partial or record file is made for it, and a cut body is fetched again from its
// first byte.
constexpr qint64 kSmallFile = 64 * 1024;

}  // namespace

void GameCopier::Run::attempt(Worker& w) {
    if (cancelled()) return failFile(w, QStringLiteral("cancelled"));
    // A file's first try, with no partial from an earlier run, has nothing on disk to look at.
    const bool fresh = w.stage == Stage::Fresh;
    w.stage = Stage::Waiting;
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
    if (!w.whole && !matches) {
        bool full = false;
        if (!PartialRecord::of(*w.file).write(PartialRecord::pathFor(w.part), &full).isEmpty())
            return failFile(w, full ? QStringLiteral("no-space") : QStringLiteral("write-error"));
    }

    w.stage = Stage::Asking;
    Worker* wp = &w;
    HttpFetchPool::Hooks hooks;
    // The head's whole wait starts once the request has gone, however long connecting took.
    hooks.sent = [this, wp] {
        if (wp->stage == Stage::Asking) armDeadline(*wp, options_.fileHeadMs);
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
    if (!w.reply || w.stage != Stage::Asking) return;
    w.stage = Stage::Taking;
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
    } else {
        // A busy source (503) too: its tries are counted, so the hub hears within their times.
        return networkFailure(w);
    }
    if (w.whole) {
        w.memory.reserve(w.file->size);
        return armDeadline(w, options_.stallMs);
    }
    if (!w.writer) {
        Worker* wp = &w;
        std::function<void(QFile&)> wrote;
        if (options_.sync) wrote = [sync = options_.sync](QFile& file) { sync->partWritten(file); };
        w.writer = std::make_unique<ChunkWriter>(
            options_.diskQueueBytes,
            [this, wp] {
                // The run ends its writers before it goes, so it is still here.
                QMetaObject::invokeMethod(
                    this, [this, wp] { onDiskCaughtUp(*wp); }, Qt::QueuedConnection);
            },
            std::move(wrote));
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
    // The body comes after the head.
    if (!w.reply || !inBody(w.stage) || (!w.out && !w.whole)) return false;
    if (cancelled()) {
        failFile(w, QStringLiteral("cancelled"));
        return false;
    }
    if (w.have + n > w.file->size) {
        overrun(w);
        return false;
    }
    if (w.whole) {
        w.memory.append(data, n);
    } else {
        if (w.writer->failed()) {
            w.writer->drain();
            failFile(w, diskFailure(w.writer->lastFailure()));
            return false;
        }
        if (w.writer->write(w.out.get(), data, n)) holdBy(w, Hold::Disk);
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
        holdBy(w, Hold::Limit);
        Worker* wp = &w;
        waitFor(w, waitMs, [this, wp] {
            release(*wp, Hold::Limit);
            resumeIfFree(*wp);
        });
    }
    if (held(w.stage)) {
        // A wait is not a stall: the deadline starts again when the body does.
        if (w.deadline) w.deadline->stop();
        w.reply->hold();
    }
    return true;
}

void GameCopier::Run::onDiskCaughtUp(Worker& w) {
    if (!heldBy(w.stage, Hold::Disk)) return;
    release(w, Hold::Disk);
    resumeIfFree(w);
}

void GameCopier::Run::resumeIfFree(Worker& w) {
    if (!w.reply || held(w.stage)) return;
    armDeadline(w, options_.stallMs);
    w.reply->resume();
}

void GameCopier::Run::onBodyEnd(Worker& w, bool ok) {
    if (!w.reply) return;
    if (w.stage == Stage::Asking) return networkFailure(w);
    dropReply(w);
    if (w.whole) {
        if (!ok || w.memory.size() != w.file->size) return networkFailure(w);
        return writeWhole(w);
    }
    if (w.out) {
        if (!w.writer->drain()) return failFile(w, diskFailure(w.writer->lastFailure()));
        w.out->flush();
        if (w.out->error() != QFileDevice::NoError) {
            const QString reason = fileFailure(*w.out);
            return failFile(w, reason);
        }
    }
    closeOut(w);
    const qint64 held = QFileInfo(w.part).size();
    // Every listed byte came and the body still went on: the source holds a longer file.
    if (!ok && held >= w.file->size) return overrun(w);
    if (!ok || held != w.file->size) return networkFailure(w);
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

// A body past the listed size is not the file the manifest lists: the try failed, and its
// partial goes, so the next try cannot take the listed bytes of a longer file as the whole.
void GameCopier::Run::overrun(Worker& w) {
    dropReply(w);
    closeOut(w);
    if (!w.whole && QFileInfo::exists(w.part) && !QFile::remove(w.part))
        return failFile(w, QStringLiteral("write-error"));
    done_bytes_ -= w.counted;
    runBytes_ -= w.counted;
    w.counted = 0;
    w.have = 0;
    w.memory.clear();
    networkFailure(w);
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

// The partial holds the whole file (an empty file's is made): it is flushed and takes its
// place on a writer thread, beside the downloads, like a small file fetched whole. The next
// file is fetched meanwhile; the run waits for every one of them before it is done.
void GameCopier::Run::finishFile(Worker& w) {
    dropReply(w);
    closeOut(w);
    WholeFileWriter::File done{w.part, w.local, {}, w.file->mtime};
    done.inPart = true;
    writers().add(std::move(done));
    // A big file's flush is the long one: it starts at once, not with the next batch.
    if (w.file->size >= WholeFileWriter::kBatchBytes) writers().flush();
    nextFile(w);
}

void GameCopier::Run::failFile(Worker& w, const QString& reason) {
    dropReply(w);
    closeOut(w);
    w.wait.reset();
    w.afterWait = nullptr;
    if (!failure_) failure_ = reason;
    nextFile(w);
}

void GameCopier::Run::dropReply(Worker& w) {
    if (w.deadline) w.deadline->stop();
    w.reply.reset();
    // Its holds went with it.
    if (inRequest(w.stage)) w.stage = Stage::Waiting;
}

void GameCopier::Run::holdBy(Worker& w, Hold hold) {
    if (heldBy(w.stage, hold)) return;
    if (held(w.stage))
        w.stage = Stage::HeldByBoth;
    else
        w.stage = hold == Hold::Limit ? Stage::HeldByLimit : Stage::HeldByDisk;
}

void GameCopier::Run::release(Worker& w, Hold hold) {
    if (!heldBy(w.stage, hold)) return;
    if (w.stage != Stage::HeldByBoth)
        w.stage = Stage::Taking;
    else
        w.stage = hold == Hold::Limit ? Stage::HeldByDisk : Stage::HeldByLimit;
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

}  // namespace quillarene
