/*
 * Feeds socket readiness and timeouts from the Qt event loop into one libcurl multi handle and
 * passes what libcurl reads to the hooks of each request. libcurl names the sockets and the
 * timeout it waits for; when one fires, act runs libcurl, then reports finished transfers, then
 * frees dropped ones. busy_ and depth_ guard against reentry: a Fetch dropped while busy_ is above
 * zero only marks its Transfer, and the outermost leave frees it. The state has no lock, so calls
 * belong on the pool's thread.
 */
#include "game_share/transfer/copier/http_fetch.h"

#include <curl/curl.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <mutex>

namespace quillarene {
namespace {

constexpr size_t kMaxSpareHandles = 8;
// A kept connection leaves libcurl's watch after each request and comes back with the next:
// its notifiers are kept, switched off, rather than made again for every file.
constexpr int kMaxIdleWatches = 16;

CURLM* asMulti(void* m) { return static_cast<CURLM*>(m); }
CURL* asEasy(void* e) { return static_cast<CURL*>(e); }

// Pools may be built on several threads; call_once makes the later ones wait until the global
// setup has finished.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Owned by transfers_, while the Fetch and libcurl keep plain pointers to it. The vector therefore
// holds unique_ptrs: growing or partitioning it moves the pointers and leaves each Transfer at its
// address.
struct HttpFetchPool::Transfer {
    HttpFetchPool* pool = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Hooks hooks;
    QByteArray contentRange;
    // True from a successful add until the handle is taken out; sweep reads it to tell a cut
    // transfer from an ended one.
    bool inMulti = false;
    // The Fetch is gone: no hook may be called any more, and the libcurl callbacks abort the
    // transfer.
    bool detached = false;
    bool held = false;
    bool ended = false;
};

// The notifiers of one descriptor, each null until libcurl first asks for that direction.
struct HttpFetchPool::Watch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

HttpFetchPool::HttpFetchPool(QObject* parent) : QObject(parent) {
    initCurlOnce();
    multi_ = curl_multi_init();
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // This also starts new transfers: adding a handle makes libcurl ask for a short timeout, and
    // its expiry brings the first act.
    connect(timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    curl_multi_setopt(asMulti(multi_), CURLMOPT_SOCKETFUNCTION, &HttpFetchPool::onSocket);
    curl_multi_setopt(asMulti(multi_), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(asMulti(multi_), CURLMOPT_TIMERFUNCTION, &HttpFetchPool::onTimer);
    curl_multi_setopt(asMulti(multi_), CURLMOPT_TIMERDATA, this);
}

// Each Fetch must be gone before this runs, since its destructor calls retire on the pool. No done
// hook is called for transfers still in flight.
HttpFetchPool::~HttpFetchPool() {
    for (const std::unique_ptr<Transfer>& t : transfers_) {
        if (t->inMulti) curl_multi_remove_handle(asMulti(multi_), t->easy);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headers);
    }
    transfers_.clear();
    for (void* easy : spareEasy_) curl_easy_cleanup(asEasy(easy));
    spareEasy_.clear();
    // Closing the kept connections reports their sockets as removed, so the watches go last.
    curl_multi_cleanup(asMulti(multi_));
    for (Watch* w : std::as_const(watches_)) {
        delete w->read;
        delete w->write;
        delete w;
    }
    watches_.clear();
    for (Watch* w : std::as_const(idleWatches_)) {
        delete w->read;
        delete w->write;
        delete w;
    }
    idleWatches_.clear();
}

// Spares were reset by sweep, so they carry no options of an earlier request. The result is null
// when libcurl cannot make a handle.
void* HttpFetchPool::easyHandle() {
    if (spareEasy_.empty()) return curl_easy_init();
    void* easy = spareEasy_.back();
    spareEasy_.pop_back();
    return easy;
}

// Failures are posted rather than reported here, so the caller already holds its Fetch when
// done(false) arrives.
std::unique_ptr<HttpFetchPool::Fetch> HttpFetchPool::get(const QByteArray& url,
                                                         const QList<QByteArray>& headers,
                                                         Hooks hooks) {
    auto owned = std::make_unique<Transfer>();
    Transfer* t = owned.get();
    t->pool = this;
    t->hooks = std::move(hooks);
    t->easy = asEasy(easyHandle());
    transfers_.push_back(std::move(owned));
    std::unique_ptr<Fetch> fetch(new Fetch(*this, t));
    if (!t->easy) {
        t->ended = true;
        failLater(t);
        return fetch;
    }
    // libcurl keeps only the pointer to this list, so it lives in the Transfer until sweep. The
    // URL string, in contrast, is copied by libcurl.
    for (const QByteArray& line : headers) t->headers = curl_slist_append(t->headers, line);
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    // takeFinished gets only the easy handle from libcurl and finds the Transfer again through
    // this pointer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpFetchPool::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpFetchPool::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &HttpFetchPool::onPrereq);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, t);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kBufferBytes);
    // Only plain HTTP to the address asked for: no proxy from the environment, no redirect.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    if (depth_ == 0) {
        add(t);
    } else {
        // libcurl takes no new transfer from inside its own callbacks.
        QMetaObject::invokeMethod(
            this,
            [this, t] {
                // The Fetch may have been dropped since the call was posted. isLive has to come
                // first, because t may be freed by now.
                if (isLive(t) && !t->detached) add(t);
            },
            Qt::QueuedConnection);
    }
    return fetch;
}

void HttpFetchPool::add(Transfer* t) {
    if (curl_multi_add_handle(asMulti(multi_), t->easy) != CURLM_OK) {
        t->ended = true;
        failLater(t);
        return;
    }
    t->inMulti = true;
}

// Compares addresses only and never reads through t, so it can be asked about a freed Transfer.
bool HttpFetchPool::isLive(const Transfer* t) const {
    return std::any_of(transfers_.begin(), transfers_.end(),
                       [t](const std::unique_ptr<Transfer>& live) { return live.get() == t; });
}

void HttpFetchPool::failLater(Transfer* t) {
    QMetaObject::invokeMethod(
        this,
        [this, t] {
            // Raising busy_ lets done drop its own Fetch: the Transfer, and with it the running
            // hook, is freed only in leave.
            ++busy_;
            if (isLive(t) && !t->detached && t->hooks.done) t->hooks.done(false);
            leave();
        },
        Qt::QueuedConnection);
}

int HttpFetchPool::onSocket(void*, int fd, int what, void* pool, void*) {
    auto* self = static_cast<HttpFetchPool*>(pool);
    Watch* w = self->watches_.value(fd);
    if (what == CURL_POLL_REMOVE) {
        if (!w) return 0;
        self->watches_.remove(fd);
        for (QSocketNotifier* n : {w->read, w->write})
            if (n) n->setEnabled(false);
        // A second watch for the same number would overwrite the first in the hash and leak it.
        if (self->idleWatches_.size() < kMaxIdleWatches && !self->idleWatches_.contains(fd)) {
            self->idleWatches_.insert(fd, w);
            return 0;
        }
        // The notifier may be the one whose signal brought us here.
        for (QSocketNotifier* n : {w->read, w->write})
            if (n) n->deleteLater();
        // The Watch itself can go at once: the notifier slots capture the pool and the descriptor,
        // not the Watch.
        delete w;
        return 0;
    }
    if (!w) {
        // Switched off, a notifier is in no poll: one kept for this number serves the socket
        // that has it now.
        w = self->idleWatches_.take(fd);
        if (!w) w = new Watch;
        self->watches_.insert(fd, w);
    }
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantRead && !w->read) {
        w->read = new QSocketNotifier(fd, QSocketNotifier::Read, self);
        connect(w->read, &QSocketNotifier::activated, self,
                [self, fd] { self->act(fd, CURL_CSELECT_IN); });
    }
    if (wantWrite && !w->write) {
        w->write = new QSocketNotifier(fd, QSocketNotifier::Write, self);
        connect(w->write, &QSocketNotifier::activated, self,
                [self, fd] { self->act(fd, CURL_CSELECT_OUT); });
    }
    // Both directions are set on each call. A write notifier left on would fire again and again,
    // as an idle socket is nearly always writable.
    if (w->read) w->read->setEnabled(wantRead);
    if (w->write) w->write->setEnabled(wantWrite);
    return 0;
}

int HttpFetchPool::onTimer(void*, long timeoutMs, void* pool) {
    auto* self = static_cast<HttpFetchPool*>(pool);
    // A negative timeout means no timer is wanted. Zero still goes through the timer, because
    // libcurl may not be entered again from its own callback.
    if (timeoutMs < 0)
        self->timer_->stop();
    else
        self->timer_->start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

// Gets one header line per call; returning anything but n makes libcurl abort the transfer.
size_t HttpFetchPool::onHeader(char* data, size_t size, size_t count, void* transfer) {
    auto* t = static_cast<Transfer*>(transfer);
    const size_t n = size * count;
    if (t->detached) return 0;
    const QByteArray line = QByteArray::fromRawData(data, qsizetype(n)).trimmed();
    // A status line opens a new head, so a range from an interim answer must not leak into the
    // final one.
    if (line.startsWith("HTTP/")) {
        t->contentRange.clear();
        return n;
    }
    if (!line.isEmpty()) {
        constexpr char kRange[] = "content-range:";
        // Header names ignore case: "Content-Range: bytes 100-199/200" leaves "bytes 100-199/200"
        // after the 14 characters of the name and colon.
        if (line.size() >= qsizetype(sizeof kRange - 1) &&
            qstrnicmp(line.constData(), kRange, sizeof kRange - 1) == 0)
            t->contentRange = line.mid(sizeof kRange - 1).trimmed();
        return n;
    }
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    // An interim answer (100 Continue) is followed by the real head.
    if (status >= 100 && status < 200) return n;
    if (t->hooks.head) t->hooks.head(int(status), t->contentRange);
    // The head hook may have dropped the Fetch. t is still readable here because busy_ delays the
    // sweep.
    return t->detached ? 0 : n;
}

size_t HttpFetchPool::onBody(char* data, size_t size, size_t count, void* transfer) {
    auto* t = static_cast<Transfer*>(transfer);
    const size_t n = size * count;
    if (t->detached) return 0;
    // The piece counts as not taken, and libcurl offers it again after resume. A hold() made
    // inside the body hook thus acts from the next piece on; the current one is already consumed.
    if (t->held) return CURL_WRITEFUNC_PAUSE;
    if (n == 0) return 0;
    // Taking 0 of n bytes is a write error to libcurl, which ends the transfer with done(false).
    if (!t->hooks.body || !t->hooks.body(data, qint64(n))) return 0;
    return t->detached ? 0 : n;
}

int HttpFetchPool::onPrereq(void* transfer, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(transfer);
    if (!t->detached && t->hooks.sent) t->hooks.sent();
    return t->detached ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

// depth_ drops before takeFinished so that a done hook can add its next request directly. busy_
// stays up until leave, so Transfers dropped by those hooks outlive the loop.
void HttpFetchPool::act(int fd, int mask) {
    int running = 0;
    ++busy_;
    ++depth_;
    curl_multi_socket_action(asMulti(multi_), curl_socket_t(fd), mask, &running);
    --depth_;
    takeFinished();
    leave();
}

// Only the outermost call sweeps. If a done hook resumes another transfer, busy_ goes 1, 2, 1 and
// nothing is freed until act itself leaves.
void HttpFetchPool::leave() {
    if (--busy_ > 0 || !sweepNeeded_) return;
    sweepNeeded_ = false;
    sweep();
}

void HttpFetchPool::takeFinished() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(asMulti(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Handle and result are copied out first, since removing the handle invalidates msg.
        CURL* easy = msg->easy_handle;
        const bool ok = msg->data.result == CURLE_OK;
        Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        // Out of the multi first: its connection is then free for the next request.
        curl_multi_remove_handle(asMulti(multi_), easy);
        if (!t) continue;
        t->inMulti = false;
        t->ended = true;
        if (!t->detached && t->hooks.done) t->hooks.done(ok);
    }
}

void HttpFetchPool::retire(Transfer* t) {
    t->detached = true;
    // Never from inside libcurl, nor under a hook of the transfer: a handle may not leave the
    // multi from its own callback. Once the pool's work in hand is done, it goes.
    if (busy_ > 0) {
        sweepNeeded_ = true;
        return;
    }
    sweep();
}

// The dropped Transfers leave transfers_ before any is destroyed: hooks can own other Fetches,
// whose destructors may enter sweep again.
void HttpFetchPool::sweep() {
    auto it = std::partition(transfers_.begin(), transfers_.end(),
                             [](const std::unique_ptr<Transfer>& t) { return !t->detached; });
    std::vector<std::unique_ptr<Transfer>> gone;
    std::move(it, transfers_.end(), std::back_inserter(gone));
    transfers_.erase(it, transfers_.end());
    for (const std::unique_ptr<Transfer>& t : gone) {
        if (!t->easy) continue;
        const bool aborted = t->inMulti;
        // A body cut short leaves its connection unusable; libcurl closes it here.
        if (t->inMulti) curl_multi_remove_handle(asMulti(multi_), t->easy);
        if (!aborted && spareEasy_.size() < kMaxSpareHandles) {
            // The reset clears the handle's pointers to this Transfer and its header list before
            // both are freed.
            curl_easy_reset(t->easy);
            spareEasy_.push_back(t->easy);
        } else {
            curl_easy_cleanup(t->easy);
        }
        curl_slist_free_all(t->headers);
        t->headers = nullptr;
    }
}

HttpFetchPool::Fetch::~Fetch() { pool_.retire(transfer_); }

// Only sets the flag; the pause itself begins when onBody next runs.
void HttpFetchPool::Fetch::hold() { transfer_->held = true; }

void HttpFetchPool::Fetch::resume() {
    Transfer* t = transfer_;
    if (!t->held) return;
    // Cleared before unpausing, because curl_easy_pause may call onBody at once and a set flag
    // would pause the transfer again.
    t->held = false;
    if (t->detached || !t->inMulti) return;
    // From here on only locals are used: a hook run by the unpause may delete this Fetch.
    HttpFetchPool* pool = t->pool;
    if (pool->depth_ > 0) {
        // Inside libcurl: unpause once it has returned, if the transfer is still wanted.
        QMetaObject::invokeMethod(
            pool,
            [pool, t] {
                // By now the transfer may have been freed, dropped, held again or finished, and
                // each of these cancels the unpause.
                if (!pool->isLive(t) || t->detached || t->held || !t->inMulti) return;
                ++pool->busy_;
                ++pool->depth_;
                curl_easy_pause(t->easy, CURLPAUSE_CONT);
                --pool->depth_;
                pool->takeFinished();
                pool->leave();
            },
            Qt::QueuedConnection);
        return;
    }
    ++pool->busy_;
    ++pool->depth_;
    curl_easy_pause(t->easy, CURLPAUSE_CONT);
    --pool->depth_;
    pool->takeFinished();
    pool->leave();
}

}  // namespace quillarene
