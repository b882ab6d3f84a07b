/*
 * Serves decoded pictures to the QML engine from one shared store. The provider parses an id on
 * the engine's loading thread, posts the request to the UI thread and returns a response at once;
 * the store answers from its list, joins a fetch already running for the same cache key, or starts
 * one. The result goes back through a Link, whose mutex guards the response pointer and the fields
 * both threads touch, and finished() then follows from a queued call. The store's own containers
 * have no lock, so its methods must stay on the UI thread.
 */
#include "ui/images/agent_images.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGTexture>
#include <QUrl>

#include "core/runtime/perf_mode.h"
#include "ui/images/image_fetch.h"
#include "ui/images/picture_shape.h"

namespace quillarene {

struct ImageStore::Pending {
    std::vector<Done> waiting;
    std::unique_ptr<ImageFetch> fetch;
};

ImageStore::ImageStore(QNetworkAccessManager* network, Limits limits, QObject* parent)
    : QObject(parent), network_(network), limits_(std::move(limits)) {
    if (!network_) {
        ownNetwork_ = std::make_unique<QNetworkAccessManager>();
        network_ = ownNetwork_.get();
    }
    if (!limits_.images) limits_.images = [] { return AgentPerf::imageCacheMaxImages(); };
    if (!limits_.bytes) limits_.bytes = [] { return AgentPerf::imageCacheMaxBytes(); };
}

ImageStore::~ImageStore() { pending_.clear(); }

int ImageStore::maxImages() const { return limits_.images(); }
qint64 ImageStore::maxBytes() const { return limits_.bytes(); }

// Width, shape and address, so one address may sit in the list at several widths: width 380
// without a shape gives "380 " plus the address. The file is left out, so requests that differ in
// it share one fetch and one entry.
QString ImageStore::cacheKey(const Key& key) {
    QString ck = QString::number(key.width) + QLatin1Char(' ');
    if (!key.shape.isEmpty()) ck += key.shape + QLatin1Char(' ');
    return ck + key.address;
}

// Answers within the call when the address failed before or the picture is in the list; otherwise
// done runs later. A caller must therefore not hold a lock that done takes. A failure is kept per
// address and so covers every width and shape of it.
void ImageStore::request(const Key& key, Done done) {
    if (key.address.isEmpty() || failed_.contains(key.address)) {
        done(DecodedImage{QImage(), {}, QStringLiteral("failed before")});
        return;
    }
    const QString ck = cacheKey(key);
    if (auto hit = index_.find(ck); hit != index_.end()) {
        // splice moves the entry without invalidating list iterators, so index_ stays right.
        lru_.splice(lru_.begin(), lru_, hit.value());
        done(DecodedImage{hit.value()->image, hit.value()->image.size(), {}});
        return;
    }
    if (auto running = pending_.find(ck); running != pending_.end()) {
        running.value()->waiting.push_back(std::move(done));
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->waiting.push_back(std::move(done));
    pending_.insert(ck, pending);
    start(ck, key, !key.file.isEmpty());
}

void ImageStore::start(const QString& ck, const Key& key, bool fromFile) {
    auto it = pending_.find(ck);
    if (it == pending_.end()) return;
    ++fetches_;
    const QUrl url = fromFile ? QUrl::fromLocalFile(key.file) : QUrl(key.address);
    ImageFetch::Finish shaping;
    if (const std::optional<PictureShape> shape = PictureShape::fromText(key.shape))
        shaping = [shape = *shape](const QImage& picture) { return shape.apply(picture); };
    // A width of 0 sets no width: the picture is fitted within kFullImageBound on both sides.
    auto fetch = std::make_unique<ImageFetch>(
        url, key.width > 0 ? key.width : kFullImageBound,
        key.width > 0 ? ImageFetch::Fit::width : ImageFetch::Fit::within, std::move(shaping),
        network_);
    connect(fetch.get(), &ImageFetch::done, this,
            [this, ck, key, fromFile](const DecodedImage& result) {
                finished(ck, key, fromFile, result);
            });
    it.value()->fetch = std::move(fetch);
}

void ImageStore::finished(const QString& ck, const Key& key, bool fromFile,
                          const DecodedImage& result) {
    auto it = pending_.find(ck);
    if (it == pending_.end()) return;
    // A cached copy that does not decode may be a broken download: the network has the
    // picture once more.
    if (!result.ok() && fromFile) {
        // Queued because start() replaces the fetch, and the old one would be destroyed while
        // still emitting done. The entry stays in pending_, so requests arriving in between join
        // it.
        QMetaObject::invokeMethod(
            this, [this, ck, key] { start(ck, key, false); }, Qt::QueuedConnection);
        return;
    }
    std::shared_ptr<Pending> pending = it.value();
    // Taken out before the callbacks run: a callback that requests the same key again then starts
    // afresh from the list or the failed set, and does not join an entry whose callbacks are
    // already being served.
    pending_.erase(it);
    if (result.ok())
        keep(ck, result.image);
    else
        failed_.insert(key.address);
    // The fetch is still on the stack of its own signal.
    if (pending->fetch) pending->fetch.release()->deleteLater();
    for (const Done& done : pending->waiting) done(result);
}

// The key cannot be in the list yet: request() looks there first and lets one fetch run per key,
// so index_ never loses an older entry's iterator.
void ImageStore::keep(const QString& ck, const QImage& image) {
    lru_.push_front(Entry{ck, image});
    index_.insert(ck, lru_.begin());
    bytes_ += image.sizeInBytes();
    trim();
}

void ImageStore::trim() {
    const int images = maxImages();
    const qint64 bytes = maxBytes();
    // Drops from the least recently used end until both limits hold. With a byte limit of 100, a
    // kept 60 and a new 50 make 110, so the 60 goes. A picture over the limit by itself is dropped
    // too, yet its callers still receive it from finished().
    while (!lru_.empty() && (int(lru_.size()) > images || bytes_ > bytes)) {
        bytes_ -= lru_.back().image.sizeInBytes();
        index_.remove(lru_.back().key);
        lru_.pop_back();
    }
}

// Running fetches are untouched and put their pictures in the emptied list when they end.
void ImageStore::clear() {
    lru_.clear();
    index_.clear();
    bytes_ = 0;
    failed_.clear();
}

namespace {

// The URL-safe alphabet has neither '/' nor '~', the separators of a source, so those in the text
// cannot split it: "a" becomes "YQ".
QString encodePart(const QString& text) {
    return QString::fromLatin1(
        text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool decodePart(const QString& part, QString* out) {
    auto result = QByteArray::fromBase64Encoding(
        part.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return false;
    *out = QString::fromUtf8(*result);
    return true;
}

}  // namespace

QString ImageStore::sourceFor(const QString& address, const QString& file, int width,
                              const QString& shape) {
    QString source = QStringLiteral("image://") + QLatin1String(kAgentImagesId) + QLatin1Char('/') +
                     QString::number(width);
    if (!shape.isEmpty()) source += QLatin1Char('~') + encodePart(shape);
    source += QLatin1Char('/') + encodePart(address);
    if (!file.isEmpty()) source += QLatin1Char('/') + encodePart(file);
    return source;
}

bool ImageStore::parseId(const QString& id, Key* key) {
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() < 2 || parts.size() > 3) return false;
    const QStringList head = parts[0].split(QLatin1Char('~'));
    if (head.size() > 2) return false;
    bool ok = false;
    const int width = head[0].toInt(&ok);
    if (!ok || width < 0 || width > 8192) return false;
    Key k;
    k.width = width;
    if (head.size() == 2) {
        QString text;
        if (!decodePart(head[1], &text)) return false;
        const std::optional<PictureShape> shape = PictureShape::fromText(text);
        if (!shape) return false;
        // The text is written anew from the parsed shape, so spellings that parse alike share one
        // cache key.
        k.shape = shape->toText();
    }
    if (!decodePart(parts[1], &k.address)) return false;
    if (parts.size() == 3 && !decodePart(parts[2], &k.file)) return false;
    *key = k;
    return true;
}

namespace {

// A shaped picture opaque outside its corners: its texture says so, for the items that draw
// that part without blending.
class OpaqueInsideFactory : public QQuickTextureFactory {
public:
    explicit OpaqueInsideFactory(QImage image) : image_(std::move(image)) {}
    QSGTexture* createTexture(QQuickWindow* window) const override {
        QSGTexture* texture =
            window->createTextureFromImage(image_, QQuickWindow::TextureCanUseAtlas);
        if (texture) texture->setProperty(kOpaqueInsideMark, true);
        return texture;
    }
    QSize textureSize() const override { return image_.size(); }
    int textureByteCount() const override { return int(image_.sizeInBytes()); }
    QImage image() const override { return image_; }

private:
    QImage image_;
};

// Made on the engine's loading thread, answered from the UI thread. The link is cut under
// its lock when the response goes, so a late answer finds nobody.
class AgentImageResponse : public QQuickImageResponse {
    Q_OBJECT
public:
    // Shared by the response and the store's callback, so the mutex outlives whichever goes first.
    struct Link {
        QMutex mutex;
        AgentImageResponse* response = nullptr;
    };

    AgentImageResponse() : link_(std::make_shared<Link>()) { link_->response = this; }
    ~AgentImageResponse() override {
        QMutexLocker lock(&link_->mutex);
        link_->response = nullptr;
    }

    std::shared_ptr<Link> link() const { return link_; }

    // Called with the link's lock held, from the UI thread.
    void take(const DecodedImage& result) {
        image_ = result.image;
        error_ = result.ok() ? QString() : result.error;
        // Queued, since the caller holds the mutex that textureFactory() and errorString() lock,
        // and since a refused id is answered before the engine has been handed the response and
        // could listen for finished().
        QMetaObject::invokeMethod(this, &AgentImageResponse::finish, Qt::QueuedConnection);
    }

    QQuickTextureFactory* textureFactory() const override {
        QMutexLocker lock(&link_->mutex);
        if (image_.isNull()) return nullptr;
        if (opaqueInside(image_)) return new OpaqueInsideFactory(image_);
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    QString errorString() const override {
        QMutexLocker lock(&link_->mutex);
        return error_;
    }
    void cancel() override {
        {
            QMutexLocker lock(&link_->mutex);
            link_->response = nullptr;
        }
        finish();
    }

private:
    void finish() {
        // cancel() may come while a queued finish() from take() is still waiting; finished() goes
        // out once.
        if (done_) return;
        done_ = true;
        emit finished();
    }

    std::shared_ptr<Link> link_;
    QImage image_;
    QString error_;
    bool done_ = false;
};

}  // namespace

AgentImageProvider::AgentImageProvider(std::shared_ptr<ImageStore> store)
    : store_(std::move(store)) {}

QQuickImageResponse* AgentImageProvider::requestImageResponse(const QString& id,
                                                              const QSize& requestedSize) {
    auto* response = new AgentImageResponse;
    ImageStore::Key key;
    if (!ImageStore::parseId(id, &key)) {
        QMutexLocker lock(&response->link()->mutex);
        response->take(DecodedImage{QImage(), {}, QStringLiteral("not an agent image address")});
        return response;
    }
    // Done before the store sees the key, so the width becomes part of the cache key: id "0/YQ"
    // asked at 200 is kept as "200 a".
    if (key.width == 0 && requestedSize.width() > 0) key.width = requestedSize.width();
    std::weak_ptr<ImageStore> weak = store_;
    std::shared_ptr<AgentImageResponse::Link> link = response->link();
    QMetaObject::invokeMethod(
        store_.get(),
        [weak, key, link] {
            std::shared_ptr<ImageStore> store = weak.lock();
            if (!store) return;
            {
                // Released before request(), which may run the callback within the call; that
                // locks the same non-recursive mutex and would wait for itself.
                QMutexLocker lock(&link->mutex);
                if (!link->response) return;  // cancelled before it began
            }
            store->request(key, [link](const DecodedImage& result) {
                QMutexLocker lock(&link->mutex);
                if (link->response) link->response->take(result);
            });
        },
        Qt::QueuedConnection);
    return response;
}

void installAgentImages(QQmlEngine& engine, std::shared_ptr<ImageStore> store) {
    const QString id = QString::fromLatin1(kAgentImagesId);
    if (engine.imageProvider(id)) engine.removeImageProvider(id);
    engine.addImageProvider(id, new AgentImageProvider(std::move(store)));
}

std::shared_ptr<ImageStore> agentImagesOf(QQmlEngine& engine) {
    auto* provider = dynamic_cast<AgentImageProvider*>(
        engine.imageProvider(QString::fromLatin1(kAgentImagesId)));
    return provider ? provider->store() : nullptr;
}

}  // namespace quillarene

#include "agent_images.moc"
