#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

#include "ui/images/bounded_decode.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace quillarene {

// Gets one picture, from a file (also qrc) or an http(s) address, and decodes it within a bound
// on the thread pool; `done` comes once, on the thread that made the fetch. A body over 16 MiB
// is refused as soon as it is announced or passes the limit. Destroying the fetch drops
// whatever is still running.
class ImageFetch : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 20'000;

    // How the picture is fitted: within a square of `bound`, or at the width `bound`.
    enum class Fit { within, width };

    ImageFetch(const QUrl& url, int bound, QNetworkAccessManager* network,
               QObject* parent = nullptr);
    ImageFetch(const QUrl& url, int bound, Fit fit, QNetworkAccessManager* network,
               QObject* parent = nullptr);
    // A step run on the decoded picture on the same pool thread (it must be safe there).
    using Finish = std::function<QImage(const QImage&)>;
    ImageFetch(const QUrl& url, int bound, Fit fit, Finish finish, QNetworkAccessManager* network,
               QObject* parent = nullptr);
    ~ImageFetch() override;

    const QUrl& url() const { return url_; }

signals:
    void done(const quillarene::DecodedImage& result);

private:
    void fetch(QNetworkAccessManager* network);
    void onBody();
    void onFinished();
    void decodeOffThread(QByteArray body);
    void decodeFileOffThread(const QString& path);
    void finish(DecodedImage result);
    void fail(const QString& why);
    void dropReply();

    QUrl url_;
    int bound_;
    Fit fit_ = Fit::within;
    Finish after_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    bool finished_ = false;
};

}  // namespace quillarene
