#include "game_share/transfer/copier/copy_manifest_fetch.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/clock.h"
#include "lan/transfer_limits.h"

namespace quillarene {

// Reads the manifest from its body on a thread of its own while the body comes. The pieces
// wait in a short queue; past it the download is held until the reader has caught up.
class CopyManifestFetch::Reader {
public:
    static constexpr qint64 kQueueBytes = 4 * 1024 * 1024;

    // Both are called on the reader's thread.
    Reader(std::function<void()> caughtUp,
           std::function<void(std::optional<TransferManifest>)> read)
        : caughtUp_(std::move(caughtUp)), read_(std::move(read)), thread_([this] { run(); }) {}

    // Stops reading (the answer is not given) and ends the thread.
    ~Reader() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Queues a copy of the bytes; true when the reader is far behind and the download should
    // be held until caughtUp.
    bool add(const char* data, qint64 size) {
        QByteArray piece(data, qsizetype(size));
        std::lock_guard lock(mutex_);
        queued_ += size;
        queue_.push_back(std::move(piece));
        wake_.notify_one();
        if (queued_ < kQueueBytes) return false;
        behind_ = true;
        return true;
    }

    // The body has ended: what is queued is all of it.
    void end() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::optional<TransferManifest> manifest =
            TransferManifest::fromJsonText([this]() -> QByteArrayView { return next(); });
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        read_(std::move(manifest));
    }

    // The next piece, once it has come; an empty one at the body's end or when stopped.
    QByteArrayView next() {
        std::unique_lock lock(mutex_);
        if (!current_.isEmpty()) {
            queued_ -= current_.size();
            current_ = QByteArray();
            if (behind_ && queued_ <= kQueueBytes / 2) {
                behind_ = false;
                lock.unlock();
                caughtUp_();
                lock.lock();
            }
        }
        wake_.wait(lock, [this] { return stopping_ || ended_ || !queue_.empty(); });
        if (stopping_ || queue_.empty()) return {};
        current_ = std::move(queue_.front());
        queue_.pop_front();
        return current_;
    }

    std::function<void()> caughtUp_;
    std::function<void(std::optional<TransferManifest>)> read_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QByteArray> queue_;
    QByteArray current_;  // the reader thread's own
    qint64 queued_ = 0;
    bool behind_ = false;
    bool ended_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

CopyManifestFetch::CopyManifestFetch(HttpFetchPool& pool, Clock& clock, Times times, QByteArray url,
                                     QList<QByteArray> headers, Done done)
    : pool_(pool),
      clock_(clock),
      times_(times),
      url_(std::move(url)),
      headers_(std::move(headers)),
      done_(std::move(done)) {}

CopyManifestFetch::~CopyManifestFetch() { stop(); }

void CopyManifestFetch::start() { send(); }

void CopyManifestFetch::stop() { dropReply(); }

void CopyManifestFetch::send() {
    headSeen_ = false;
    bodyEnded_ = false;
    received_ = 0;
    deadline_ = clock_.createTimer();
    deadline_->setSingleShot(true);
    connect(deadline_.get(), &Timer::timeout, this,
            [this] { fail(QStringLiteral("source-offline")); });
    HttpFetchPool::Hooks hooks;
    // The head's whole wait starts once the request has gone, however long connecting took.
    hooks.sent = [this] {
        if (!headSeen_ && deadline_) deadline_->start(times_.headMs);
    };
    hooks.head = [this](int code, const QByteArray&) { onHead(code); };
    hooks.body = [this](const char* data, qint64 n) {
        if (!reply_ || !reader_) return false;
        // Refused at the first byte past the largest honest manifest.
        received_ += n;
        if (received_ > kMaxManifestJsonBytes) {
            fail(QStringLiteral("bad-manifest"));
            return false;
        }
        if (reader_->add(data, n)) reply_->hold();
        return true;
    };
    hooks.done = [this](bool ok) { onFinished(ok); };
    reply_ = pool_.get(url_, headers_, std::move(hooks));
    deadline_->start(std::min(times_.connectMs, times_.headMs));
}

void CopyManifestFetch::onHead(int code) {
    if (!reply_ || headSeen_) return;
    headSeen_ = true;
    if (code == 200) {
        deadline_->start(times_.bodyMs);
        // The reader's answers come back to this object on the event loop; once it is gone,
        // they are dropped with it.
        reader_ = std::make_unique<Reader>(
            [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (reply_) reply_->resume();
                    },
                    Qt::QueuedConnection);
            },
            [this](std::optional<TransferManifest> manifest) {
                QMetaObject::invokeMethod(
                    this,
                    [this, manifest = std::move(manifest)]() mutable {
                        onRead(std::move(manifest));
                    },
                    Qt::QueuedConnection);
            });
        return;
    }
    if (code == 400 || code == 403 || code == 404) return fail(QStringLiteral("source-refused"));
    // Busy or broken alike: the hub hears at once and may send this PC to another source.
    fail(QStringLiteral("source-offline"));
}

void CopyManifestFetch::onFinished(bool ok) {
    if (!reply_) return;
    if (!ok || !headSeen_ || !reader_) return fail(QStringLiteral("source-offline"));
    // The whole body came in its time; what is left is ours to read.
    bodyEnded_ = true;
    deadline_.reset();
    reply_.reset();
    reader_->end();
}

void CopyManifestFetch::onRead(std::optional<TransferManifest> manifest) {
    if (!reader_) return;
    // A manifest needs the body's end; before it, the reader can only have refused the text.
    if (!manifest || !bodyEnded_) return fail(QStringLiteral("bad-manifest"));
    dropReply();
    done_(std::move(manifest), QString());
}

void CopyManifestFetch::fail(const QString& reason) {
    dropReply();
    done_(std::nullopt, reason);
}

void CopyManifestFetch::dropReply() {
    deadline_.reset();
    reply_.reset();
    reader_.reset();
}

}  // namespace quillarene
