#include "game_share/transfer/whole_file_writer.h"

#include <algorithm>

namespace quillarene {

WholeFileWriter::WholeFileWriter(int threads, Write write, Notify notify)
    : write_(std::move(write)), notify_(std::move(notify)) {
    held_.reserve(kBatchFiles);
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { run(); });
}

WholeFileWriter::~WholeFileWriter() {
    flush();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WholeFileWriter::add(File file) {
    heldBytes_ += file.bytes.size();
    held_.push_back(std::move(file));
    pending_.fetch_add(1);
    if (int(held_.size()) >= kBatchFiles || heldBytes_ >= kBatchBytes) flush();
}

void WholeFileWriter::flush() {
    if (held_.empty()) return;
    const size_t count = held_.size();
    int idle = 0;
    {
        std::lock_guard lock(mutex_);
        for (File& f : held_) queue_.push_back(std::move(f));
        idle = idle_;
    }
    held_.clear();
    heldBytes_ = 0;
    // A busy thread takes the next file itself: only sleeping ones need waking.
    if (idle == 0) return;
    if (count > 1 && idle > 1)
        wake_.notify_all();
    else
        wake_.notify_one();
}

std::optional<QString> WholeFileWriter::takeFailure() {
    std::lock_guard lock(mutex_);
    return std::exchange(failure_, std::nullopt);
}

void WholeFileWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            if (stopping_) return;
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            continue;
        }
        File file = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        std::optional<QString> failure = write_(file);
        file = File();
        lock.lock();
        if (failure && !failure_) failure_ = std::move(failure);
        pending_.fetch_sub(1);
        if (listening_.exchange(false)) {
            lock.unlock();
            notify_();
            lock.lock();
        }
    }
}

}  // namespace quillarene
