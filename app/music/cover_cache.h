#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace quillarene {

class Clock;

struct CoverInfo {
    QByteArray bytes;  // the downloaded body, unchanged
    QColor accent;     // opaque
};

// One accent colour from an image's pixels (decoded 24 pixels wide): the saturation-weighted
// mean colour, held inside a readable band of saturation and lightness. Nothing when the body
// is no picture or has no pixel opaque enough.
std::optional<QColor> coverAccentColor(const QByteArray& body);

// The music views' covers in memory: each https address is downloaded once, checked, given an
// accent colour and kept; a failure is kept too, so a broken address is not asked again. At
// most 16 entries, the least recently used leaves first.
class CoverCache : public QObject {
    Q_OBJECT
public:
    using Answer = std::optional<CoverInfo>;
    using Callback = std::function<void(const Answer&)>;

    static constexpr int kMaxEntries = 16;
    static constexpr qint64 kMaxBytes = 2097152;
    static constexpr int kTimeoutMs = 7000;

    // http: the cache's own client when null. tls: the configuration of its requests (tests
    // hand in their own authority); the system's when absent.
    explicit CoverCache(Clock& clock, QNetworkAccessManager* http = nullptr,
                        std::optional<QSslConfiguration> tls = std::nullopt,
                        QObject* parent = nullptr);
    ~CoverCache() override;

    // Answers the cover of the address: at once when it is known (then it becomes the most
    // recently used) or not https, else when its one shared load ends. The answer is dropped
    // when context is gone by then.
    void get(const QString& url, QObject* context, Callback done);
    // The known cover of the address, without a load and without touching the order.
    Answer peek(const std::optional<QString>& url) const;

    // Addresses held, least recently used first (failures included).
    QStringList keys() const;
    bool loading(const QString& url) const { return inFlight_.contains(url); }

signals:
    // A load ended (successfully or not).
    void loaded(const QString& url);

private:
    struct Waiter;
    struct Load;
    void start(const QString& url);
    void finish(const QString& url, const Answer& answer);

    Clock& clock_;
    QNetworkAccessManager* http_;
    std::optional<QSslConfiguration> tls_;
    // Insertion order is recency order: front is the least recently used.
    std::vector<std::pair<QString, Answer>> entries_;
    QHash<QString, std::shared_ptr<Load>> inFlight_;
};

}  // namespace quillarene
