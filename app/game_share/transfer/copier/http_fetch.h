#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace quillarene {

// HTTP/1.1 GETs over libcurl's multi interface, driven from the Qt event loop of the thread
// that owns the pool. Bodies go to the caller as curl reads them, with no copy in between;
// connections are kept for the next request to the same host.
class HttpFetchPool : public QObject {
public:
    // What the caller hears of one request. Every hook runs on the pool's thread, possibly
    // from inside libcurl: a hook may drop its HttpFetch, but must not delete the pool.
    struct Hooks {
        // The request is on its way over a connection (new or kept).
        std::function<void()> sent;
        // The final head is in. contentRange is the "content-range" value, empty if none.
        std::function<void(int status, const QByteArray& contentRange)> head;
        // Body bytes; false stops the transfer (it then ends with done(false)).
        std::function<bool(const char* data, qint64 size)> body;
        // The transfer ended: ok when the whole answer arrived.
        std::function<void(bool ok)> done;
    };

    class Fetch;

    explicit HttpFetchPool(QObject* parent = nullptr);
    ~HttpFetchPool() override;

    // Starts a GET of url (already percent-encoded) with extra header lines ("name: value").
    // The transfer lives while the returned handle does.
    std::unique_ptr<Fetch> get(const QByteArray& url, const QList<QByteArray>& headers,
                               Hooks hooks);

    // Largest piece of body handed to a hook at once.
    static constexpr long kBufferBytes = 512 * 1024;

private:
    struct Transfer;
    struct Watch;
    friend class Fetch;

    static int onSocket(void* easy, int fd, int what, void* pool, void* socketData);
    static int onTimer(void* multi, long timeoutMs, void* pool);
    static size_t onHeader(char* data, size_t size, size_t count, void* transfer);
    static size_t onBody(char* data, size_t size, size_t count, void* transfer);
    static int onPrereq(void* transfer, char*, char*, int, int);

    bool isLive(const Transfer* t) const;
    void add(Transfer* t);
    void failLater(Transfer* t);
    void act(int fd, int mask);
    void takeFinished();
    void retire(Transfer* t);
    void sweep();
    void leave();
    void* easyHandle();

    void* multi_ = nullptr;
    QTimer* timer_ = nullptr;
    QHash<int, Watch*> watches_;
    QHash<int, Watch*> idleWatches_;
    std::vector<std::unique_ptr<Transfer>> transfers_;
    std::vector<void*> spareEasy_;
    bool sweepNeeded_ = false;
    int depth_ = 0;  // inside libcurl
    int busy_ = 0;   // inside libcurl or a hook called from the pool
};

// One request in flight. Dropping it stops the transfer; its connection is closed when a body
// was still coming.
class HttpFetchPool::Fetch {
public:
    ~Fetch();
    Fetch(const Fetch&) = delete;
    Fetch& operator=(const Fetch&) = delete;

    // Holds the body: libcurl stops reading the socket until resume(). Bytes already read
    // wait in libcurl and come first after resume().
    void hold();
    // Takes the body again; may call the hooks before it returns.
    void resume();

private:
    friend class HttpFetchPool;
    Fetch(HttpFetchPool& pool, Transfer* transfer) : pool_(pool), transfer_(transfer) {}
    HttpFetchPool& pool_;
    Transfer* transfer_;
};

}  // namespace quillarene
