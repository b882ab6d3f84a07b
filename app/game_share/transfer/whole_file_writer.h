#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillarene {

// Writes small files fetched whole, and puts in place the files whose download has ended, on
// threads of its own, so the event loop that receives them waits neither for the disk nor for
// a flush. A game holds thousands of them: files are handed to the threads a few at a time, so
// a thread is woken once for several files, several files are flushed at once, and the owner
// hears of finished writes only when it asked to.
class WholeFileWriter {
public:
    struct File {
        QString part;   // written here first,
        QString local;  // then moved over this in one step
        QByteArray bytes;
        qint64 mtime = 0;  // ms since the epoch; 0 leaves the time of writing
        // The part already holds the whole file (its download ended into it): nothing is
        // written, it is only flushed and moved.
        bool inPart = false;
    };
    // Writes one file; the reason word of a failure, else nothing.
    using Write = std::function<std::optional<QString>(const File&)>;
    // Called on a writer thread, at most once for each listen().
    using Notify = std::function<void()>;

    // How many files are held before the threads are woken for them.
    static constexpr int kBatchFiles = 8;
    static constexpr qint64 kBatchBytes = 1024 * 1024;

    WholeFileWriter(int threads, Write write, Notify notify);
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;
    // Writes everything added, then ends its threads.
    ~WholeFileWriter();

    // Takes a file; it is held until the batch is full or flush() is called.
    void add(File file);
    // Hands every held file to the threads.
    void flush();
    // Files added and not yet written, held ones included.
    int pending() const { return pending_.load(); }
    // The first failure since the last call, if any.
    std::optional<QString> takeFailure();
    // The next write that ends calls notify. Read pending() after this call, not before, so
    // that a write ending in between is not missed.
    void listen() { listening_.store(true); }

private:
    void run();

    Write write_;
    Notify notify_;
    std::vector<File> held_;
    qint64 heldBytes_ = 0;
    std::atomic<int> pending_{0};
    std::atomic<bool> listening_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<File> queue_;
    std::optional<QString> failure_;
    int idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace quillarene
