#pragma once

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "game_share/transfer/copier/disk/disk_write.h"

class QFile;

namespace quillarene {

// Writes one download's body into its partial file on a thread of its own, so the event loop
// that receives all three downloads does not also wait for the disk. Chunks are written in the
// order they came; the file is touched by nobody else until drain() has returned. When the disk
// is far behind, the download is held rather than the event loop: write() says so, and
// caughtUp is called (on the writer's thread) once half of what was queued is written.
class ChunkWriter {
public:
    // A few MiB in flight keep the disk busy; more would only cost memory.
    static constexpr qint64 kDefaultQueueBytes = 8 * 1024 * 1024;

    // wrote, when given, is called on the writer's thread after every kWroteEvery bytes
    // written into a file.
    static constexpr qint64 kWroteEvery = 8 * 1024 * 1024;

    // Past maxQueuedBytes waiting for the disk, write() says the caller is far ahead.
    ChunkWriter(qint64 maxQueuedBytes, std::function<void()> caughtUp,
                std::function<void(QFile&)> wrote = {});
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;
    // What is queued is part of the file: it is written before the thread ends.
    ~ChunkWriter();

    // Queues a copy of the bytes for file and returns at once. True when the disk is now far
    // behind: the caller holds its download until caughtUp.
    bool write(QFile* file, const char* data, qint64 size);

    // Waits until every queued chunk is on its way to the disk. False when a write failed
    // since the last drain; the file then holds its error and takes no more chunks until then.
    bool drain();

    // True once a write failed; read between chunks to stop a download early.
    bool failed() const;
    // What the system said of the last failed write; kept after drain().
    DiskError lastFailure() const;

private:
    struct Chunk {
        QFile* file;
        QByteArray bytes;
    };

    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Chunk> queue_;
    const qint64 maxQueuedBytes_;
    qint64 queuedBytes_ = 0;
    bool writing_ = false;
    bool idle_ = false;
    bool failed_ = false;
    DiskError lastFailure_;
    bool stopping_ = false;
    bool behind_ = false;
    std::function<void()> caughtUp_;
    std::function<void(QFile&)> wrote_;
    QFile* wroteFile_ = nullptr;  // the writer thread's own
    qint64 sinceWrote_ = 0;
    std::thread thread_;
};

}  // namespace quillarene
