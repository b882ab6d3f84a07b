/*
 * Takes files from the thread that calls add, runs the write step on a pool of writers and, when a
 * place step is given, runs that on a second pool. add gathers files without locking and flush
 * moves the batch to queue_, or straight to placing_ for files already in their part. Written
 * files join placing_ and wait there until they are old enough, too many have gathered, or a drain
 * or stop is on. mutex_ guards the queues, while held_ belongs to the caller, so add, flush and
 * drain must stay on one thread.
 */
#include "game_share/transfer/copier/whole_file_writer.h"

#include <algorithm>

namespace quillarene {

WholeFileWriter::WholeFileWriter(int threads, Write write, Notify notify)
    : WholeFileWriter(threads, std::move(write), 0, {}, std::move(notify)) {}

WholeFileWriter::WholeFileWriter(int threads, Write write, int placeThreads, Write place,
                                 Notify notify)
    : write_(std::move(write)), place_(std::move(place)), notify_(std::move(notify)) {
    held_.reserve(kBatchFiles);
    // Set before any thread starts, as placers read it to know when the last writer is gone. At
    // least one writer runs, even for zero threads.
    writing_ = std::max(1, threads);
    for (int i = 0; i < writing_; ++i) threads_.emplace_back([this] { run(false); });
    if (place_)
        for (int i = 0; i < std::max(1, placeThreads); ++i)
            threads_.emplace_back([this] { run(true); });
}

// Files still queued are written and placed, not discarded: threads leave only once their queue is
// empty.
WholeFileWriter::~WholeFileWriter() {
    flush();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    wakePlacers_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WholeFileWriter::add(File file) {
    if (draining_) {
        std::lock_guard lock(mutex_);
        draining_ = false;
    }
    heldBytes_ += file.bytes.size();
    // Counts files that still need the write step. Without a place step that includes those marked
    // inPart.
    if (!file.inPart || !place_) unwritten_.fetch_add(1);
    held_.push_back(std::move(file));
    pending_.fetch_add(1);
    if (int(held_.size()) >= kBatchFiles || heldBytes_ >= kBatchBytes) flush();
}

// Does not wait for the files; it only lifts the placers' delay until the next add.
void WholeFileWriter::drain() {
    flush();
    {
        std::lock_guard lock(mutex_);
        draining_ = true;
    }
    wakePlacers_.notify_all();
}

// Needs mutex_ held and placing_ not empty. The front is the oldest file, because entries are
// stamped under the lock and appended.
bool WholeFileWriter::placeNow(std::chrono::steady_clock::time_point now) const {
    return draining_ || stopping_ || int(placing_.size()) > kPlaceAtOnce ||
           now - placing_.front().since >= std::chrono::milliseconds(kPlaceAfterMs);
}

void WholeFileWriter::flush() {
    if (held_.empty()) return;
    int writes = 0;
    int idle = 0;
    bool wakePlacers = false;
    {
        std::lock_guard lock(mutex_);
        const bool wasEmpty = placing_.empty();
        const auto now = std::chrono::steady_clock::now();
        for (File& f : held_) {
            if (f.inPart && place_) {
                placing_.push_back({std::move(f), now});
                wakePlacers =
                    wakePlacers || wasEmpty || draining_ || int(placing_.size()) > kPlaceAtOnce;
            } else {
                queue_.push_back(std::move(f));
                ++writes;
            }
        }
        idle = idle_;
        wakePlacers = wakePlacers && idlePlacers_ > 0;
    }
    held_.clear();
    heldBytes_ = 0;
    // A busy thread takes the next file itself: only sleeping ones need waking.
    const auto wake = [](std::condition_variable& cv, int files, int sleeping) {
        if (files == 0 || sleeping == 0) return;
        if (files > 1 && sleeping > 1)
            cv.notify_all();
        else
            cv.notify_one();
    };
    wake(wake_, writes, idle);
    // Placers wait for the oldest file's time; they need waking when there was none.
    if (wakePlacers) wakePlacers_.notify_all();
}

// Hands out a failure once; the next one can then be recorded.
std::optional<QString> WholeFileWriter::takeFailure() {
    std::lock_guard lock(mutex_);
    return std::exchange(failure_, std::nullopt);
}

void WholeFileWriter::run(bool placer) {
    std::condition_variable& wake = placer ? wakePlacers_ : wake_;
    int& idle = placer ? idlePlacers_ : idle_;
    const auto empty = [&] { return placer ? placing_.empty() : queue_.empty(); };
    // Placers stay until the last writer has handed its files over.
    const auto done = [&] { return stopping_ && (!placer || writing_ == 0); };
    std::unique_lock lock(mutex_);
    for (;;) {
        if (empty()) {
            if (done()) break;
            ++idle;
            wake.wait(lock, [&] { return !empty() || done(); });
            --idle;
            continue;
        }
        if (placer) {
            const auto now = std::chrono::steady_clock::now();
            // The wait has no predicate: after any wake-up the loop checks again, since another
            // placer may have taken the front file.
            if (!placeNow(now)) {
                ++idle;
                wake.wait_until(lock,
                                placing_.front().since + std::chrono::milliseconds(kPlaceAfterMs));
                --idle;
                continue;
            }
        }
        File file;
        if (placer) {
            file = std::move(placing_.front().file);
            placing_.pop_front();
        } else {
            file = std::move(queue_.front());
            queue_.pop_front();
        }
        // The disk work runs unlocked, so other threads can queue and take files meanwhile.
        lock.unlock();
        std::optional<QString> failure = placer ? place_(file) : write_(file);
        lock.lock();
        if (!placer) unwritten_.fetch_sub(1);
        // A failed write skips the place step and ends the file below.
        if (!placer && place_ && !failure) {
            // Its bytes are in the part: what is left is the place step.
            file.bytes = QByteArray();
            file.inPart = true;
            placing_.push_back({std::move(file), std::chrono::steady_clock::now()});
            // With one entry the queue was empty before, so sleeping placers have no deadline set
            // and must be woken to start one.
            if (idlePlacers_ > 0 && (placing_.size() == 1 || draining_))
                wakePlacers_.notify_all();
            else if (idlePlacers_ > 0 && int(placing_.size()) > kPlaceAtOnce)
                wakePlacers_.notify_one();
            // The place step is still due, so pending_ keeps counting this file.
            ended(std::nullopt, false, lock);
            continue;
        }
        // Lets go of the bytes before the count falls and the listener hears of it.
        file = File();
        ended(std::move(failure), true, lock);
    }
    // Stopping placers wait for writing_ to reach zero, and this wakes them to see it.
    if (!placer && --writing_ == 0) wakePlacers_.notify_all();
}

// One step of a file ended; placed: the file is through (or failed).
void WholeFileWriter::ended(std::optional<QString> failure, bool placed,
                            std::unique_lock<std::mutex>& lock) {
    // The first failure is kept until it is taken; later ones are dropped.
    if (failure && !failure_) failure_ = std::move(failure);
    if (placed) pending_.fetch_sub(1);
    // The exchange gives one notification per request. The lock is released around it so that
    // notify_ may call takeFailure, which locks mutex_ itself.
    if (listening_.exchange(false) && notify_) {
        lock.unlock();
        notify_();
        lock.lock();
    }
}

}  // namespace quillarene
