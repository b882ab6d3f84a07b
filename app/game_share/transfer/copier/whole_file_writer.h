#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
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
// a thread is woken once for several files, and the owner hears of finished writes only when
// it asked to.
//
// With a place step, a file goes through two sets of threads: the writers write its bytes, and
// the placers, a moment later, flush it and move it into place, many at once. By the time a
// file's flush comes, the disk has mostly written it already, along with the files written
// around it, so one flush puts many files' changes on the disk and the others find little left.
class WholeFileWriter {
public:
    struct File {
        QString part;   // written here first,
        QString local;  // then moved over this in one step
        QByteArray bytes;
        qint64 mtime = 0;  // ms since the epoch; 0 leaves the time of writing
        // The part already holds the whole file (its download ended into it): nothing is
        // written, it only goes to the place step.
        bool inPart = false;
    };
    // Writes one file (or, in the place step, places it); the reason word of a failure, else
    // nothing.
    using Write = std::function<std::optional<QString>(const File&)>;
    // Called on a writer thread, at most once for each listen().
    using Notify = std::function<void()>;

    // How many files are held before the threads are woken for them.
    static constexpr int kBatchFiles = 8;
    static constexpr qint64 kBatchBytes = 1024 * 1024;
    // How long a written file waits for its place step, unless more than kPlaceAtOnce wait or
    // the owner has said that no more files come.
    static constexpr int kPlaceAfterMs = 250;
    static constexpr int kPlaceAtOnce = 1024;

    // One step: write does all of a file.
    WholeFileWriter(int threads, Write write, Notify notify);
    // Two steps: write puts the bytes into the part, then place, on placeThreads threads of
    // its own, finishes the file. A file that is inPart goes straight to place.
    WholeFileWriter(int threads, Write write, int placeThreads, Write place, Notify notify);
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;
    // Writes everything added, then ends its threads.
    ~WholeFileWriter();

    // Takes a file; it is held until the batch is full or flush() is called.
    void add(File file);
    // Hands every held file to the threads.
    void flush();
    // No more files come for now: every held file goes to the threads, and the written ones to
    // the place step without waiting, until the next add().
    void drain();
    // Files added and not yet through all their steps, held ones included.
    int pending() const { return pending_.load(); }
    // Of those, the ones whose bytes are still held here.
    int unwritten() const { return unwritten_.load(); }
    // The first failure since the last call, if any.
    std::optional<QString> takeFailure();
    // The next step that ends calls notify. Read pending() after this call, not before, so
    // that a step ending in between is not missed.
    void listen() { listening_.store(true); }

private:
    void run(bool placer);
    void ended(std::optional<QString> failure, bool placed, std::unique_lock<std::mutex>& lock);

    Write write_;
    Write place_;
    Notify notify_;
    std::vector<File> held_;
    qint64 heldBytes_ = 0;
    std::atomic<int> pending_{0};
    std::atomic<int> unwritten_{0};
    std::atomic<bool> listening_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable wakePlacers_;
    struct Placing {
        File file;
        std::chrono::steady_clock::time_point since;
    };
    bool placeNow(std::chrono::steady_clock::time_point now) const;

    std::deque<File> queue_;
    std::deque<Placing> placing_;
    bool draining_ = false;
    std::optional<QString> failure_;
    int idle_ = 0;
    int idlePlacers_ = 0;
    int writing_ = 0;  // writer threads still running
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace quillarene
