/*
 * Hands chunks from the receiving thread to one writer thread through a queue guarded by a single
 * mutex. write() copies and counts the bytes, run() takes one chunk at a time and writes it with
 * the mutex released, and drain() waits for both the queue and the chunk in hand. After a failure
 * run() discards chunks until drain() has reported and cleared it.
 */
#include "game_share/transfer/copier/chunk_writer.h"

#include <QFile>
#include <algorithm>

namespace quillarene {

ChunkWriter::ChunkWriter(qint64 maxQueuedBytes, std::function<void()> caughtUp,
                         std::function<void(QFile&)> wrote)
    : maxQueuedBytes_(std::max<qint64>(1, maxQueuedBytes)),
      caughtUp_(std::move(caughtUp)),
      wrote_(std::move(wrote)),
      thread_([this] { run(); }) {}

ChunkWriter::~ChunkWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool ChunkWriter::write(QFile* file, const char* data, qint64 size) {
    QByteArray chunk(data, qsizetype(size));
    std::lock_guard lock(mutex_);
    queuedBytes_ += size;
    queue_.push_back({file, std::move(chunk)});
    // idle_ changes only under the mutex, so a busy writer needs no wake: it checks the queue
    // again before it sleeps.
    if (idle_) wake_.notify_one();
    if (queuedBytes_ < maxQueuedBytes_) return false;
    behind_ = true;
    return true;
}

bool ChunkWriter::drain() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return queue_.empty() && !writing_; });
    const bool ok = !failed_;
    failed_ = false;
    return ok;
}

bool ChunkWriter::failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

DiskError ChunkWriter::lastFailure() const {
    std::lock_guard lock(mutex_);
    return lastFailure_;
}

void ChunkWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        idle_ = true;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        idle_ = false;
        if (queue_.empty()) return;
        Chunk chunk = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        // Skipped chunks still go through the accounting below, so drain() returns and a held
        // caller is released.
        const bool skip = failed_;
        lock.unlock();
        const DiskError error =
            skip ? DiskError{} : writeAll(*chunk.file, chunk.bytes.constData(), chunk.bytes.size());
        const qint64 size = chunk.bytes.size();
        chunk.bytes = QByteArray();
        if (wrote_ && !error.failed() && !skip) {
            if (chunk.file != wroteFile_) {
                wroteFile_ = chunk.file;
                sinceWrote_ = 0;
            }
            sinceWrote_ += size;
            if (sinceWrote_ >= kWroteEvery) {
                sinceWrote_ = 0;
                wrote_(*chunk.file);
            }
        }
        lock.lock();
        writing_ = false;
        if (error.failed()) {
            failed_ = true;
            lastFailure_ = error;
        }
        queuedBytes_ -= size;
        drained_.notify_all();
        // With a limit of 8 MiB, the caller is held from 8 MiB and released at 4 MiB.
        if (behind_ && queuedBytes_ <= maxQueuedBytes_ / 2) {
            behind_ = false;
            // Runs with mutex_ held, so the callback must not call into this writer.
            if (caughtUp_) caughtUp_();
        }
    }
}

}  // namespace quillarene
