#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QSet>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "ui/images/bounded_decode.h"

class QNetworkAccessManager;
class QQmlEngine;

namespace quillarene {

// The agent's pictures by address and decode width, for every `image://agent/...` source.
// Lives on the UI thread. Decoded pictures are kept in a least-recently-used list bounded in
// count and bytes (the AgentPerf limits unless others are handed in); an address that failed
// is remembered and not asked again. A cached file that does not decode is fetched once more
// from the network before the address counts as failed.
class ImageStore : public QObject {
    Q_OBJECT
public:
    struct Limits {
        std::function<int()> images;
        std::function<qint64()> bytes;
    };
    // One request: the network address, the cached file standing in for it (may be empty),
    // the width to decode at, and the shape the decoded picture is given (a PictureShape's
    // text; empty: as decoded).
    struct Key {
        QString address;
        QString file;
        int width = 0;
        QString shape;
    };
    using Done = std::function<void(const DecodedImage&)>;

    // network may be null: the store makes its own.
    explicit ImageStore(QNetworkAccessManager* network = nullptr, Limits limits = {},
                        QObject* parent = nullptr);
    ~ImageStore() override;

    void request(const Key& key, Done done);

    int cachedImages() const { return int(lru_.size()); }
    qint64 cachedBytes() const { return bytes_; }
    int maxImages() const;
    qint64 maxBytes() const;
    // Network and file reads started, for checks.
    int fetches() const { return fetches_; }
    bool failed(const QString& address) const { return failed_.contains(address); }
    void clear();

    // `image://agent/<width>[~<shape>]/<address>[/<cached file>]`, the parts encoded so that
    // any text passes.
    static QString sourceFor(const QString& address, const QString& file, int width,
                             const QString& shape = {});
    static bool parseId(const QString& id, Key* key);

private:
    struct Entry {
        QString key;
        QImage image;
    };
    struct Pending;

    static QString cacheKey(const Key& key);
    void start(const QString& ck, const Key& key, bool fromFile);
    void finished(const QString& ck, const Key& key, bool fromFile, const DecodedImage& result);
    void keep(const QString& ck, const QImage& image);
    void trim();

    QNetworkAccessManager* network_;
    std::unique_ptr<QNetworkAccessManager> ownNetwork_;
    Limits limits_;
    std::list<Entry> lru_;  // most recent first
    QHash<QString, std::list<Entry>::iterator> index_;
    qint64 bytes_ = 0;
    QSet<QString> failed_;
    QHash<QString, std::shared_ptr<Pending>> pending_;
    int fetches_ = 0;
};

// The provider an engine reads `image://agent/...` through; Qt's own cache stays out (the
// sources set `cache: false`), the store's list is the only one.
class AgentImageProvider : public QQuickAsyncImageProvider {
public:
    explicit AgentImageProvider(std::shared_ptr<ImageStore> store);
    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;
    const std::shared_ptr<ImageStore>& store() const { return store_; }

private:
    std::shared_ptr<ImageStore> store_;
};

inline constexpr const char* kAgentImagesId = "agent";

// Gives the engine a provider over store, replacing one it had.
void installAgentImages(QQmlEngine& engine, std::shared_ptr<ImageStore> store);
// The store of the engine's provider, or null.
std::shared_ptr<ImageStore> agentImagesOf(QQmlEngine& engine);

}  // namespace quillarene
