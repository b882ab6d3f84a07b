/*
 * Turns one address into one decoded picture or an error. The constructor chooses the way by
 * scheme: http(s) gathers the body from a network reply and then decodes it, files and qrc go
 * straight to the thread pool, and other schemes queue a failure. Pool jobs work on copies and
 * post their result to the application's thread. Success and failure both end in finish(), where
 * finished_ lets the signal out a single time.
 */
#include "ui/images/image_fetch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

namespace quillarene {
namespace {

const QString kTooLarge = QStringLiteral("the body is larger than 16 MiB");

// Runs job on the thread pool and hands its result to fetch->finish on the UI thread, unless
// the fetch is gone by then.
template <typename Job>
void runOffThread(QPointer<ImageFetch> fetch, Job job, const ImageFetch::Finish& after,
                  void (ImageFetch::*finish)(DecodedImage)) {
    QThreadPool::globalInstance()->start([fetch, job = std::move(job), after, finish]() mutable {
        DecodedImage result = job();
        // The extra step sees only pictures that decoded, and a null image from it becomes an
        // error.
        if (after && result.ok()) {
            result.image = after(result.image);
            if (result.image.isNull()) result.error = QStringLiteral("the picture did not shape");
        }
        // Posted to the application object because the fetch may be gone by now; the guarded
        // pointer is checked only once the call runs on the UI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [fetch, finish, result = std::move(result)]() mutable {
                if (fetch) (fetch.data()->*finish)(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

ImageFetch::ImageFetch(const QUrl& url, int bound, QNetworkAccessManager* network, QObject* parent)
    : ImageFetch(url, bound, Fit::within, network, parent) {}

ImageFetch::ImageFetch(const QUrl& url, int bound, Fit fit, QNetworkAccessManager* network,
                       QObject* parent)
    : ImageFetch(url, bound, fit, Finish(), network, parent) {}

// Failures found here are queued, not emitted directly, so the caller has time to connect to done
// after construction.
ImageFetch::ImageFetch(const QUrl& url, int bound, Fit fit, Finish finish,
                       QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), url_(url), bound_(bound), fit_(fit), after_(std::move(finish)) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (network) {
            fetch(network);
        } else {
            QMetaObject::invokeMethod(
                this, [this] { fail(QStringLiteral("no network for ") + url_.toString()); },
                Qt::QueuedConnection);
        }
    } else if (scheme == QLatin1String("file") || scheme.isEmpty()) {
        decodeFileOffThread(url.isLocalFile() ? url.toLocalFile() : url.path());
    } else if (scheme == QLatin1String("qrc")) {
        // Resource files open under a colon path: qrc:/a/b.png becomes :/a/b.png.
        decodeFileOffThread(QLatin1Char(':') + url.path());
    } else {
        QMetaObject::invokeMethod(
            this, [this] { fail(QStringLiteral("unsupported address ") + url_.toString()); },
            Qt::QueuedConnection);
    }
}

// A pool job that has started runs to its end, but its result is dropped because the guarded
// pointer is null by then.
ImageFetch::~ImageFetch() { dropReply(); }

void ImageFetch::fetch(QNetworkAccessManager* network) {
    QNetworkRequest request(url_);
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = network->get(request);
    // Qt's network thread would otherwise read a whole body ahead of us, past the size limit.
    reply_->setReadBufferSize(1 << 20);
    // Refuses on the announced length before the body is read. The header may be missing, so
    // onBody() counts the bytes as well.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxImageBytes) fail(kTooLarge);
    });
    connect(reply_, &QNetworkReply::readyRead, this, &ImageFetch::onBody);
    connect(reply_, &QNetworkReply::finished, this, &ImageFetch::onFinished);
}

void ImageFetch::onBody() {
    if (!reply_) return;
    // Counts the waiting bytes before reading them, so body_ never grows past the limit; a body of
    // exactly the limit passes.
    if (body_.size() + reply_->bytesAvailable() > kMaxImageBytes) {
        fail(kTooLarge);
        return;
    }
    body_ += reply_->readAll();
}

void ImageFetch::onFinished() {
    if (!reply_ || finished_) return;
    // Takes whatever arrived since the last readyRead. This can fail on size and clear reply_,
    // hence the second check.
    onBody();
    if (!reply_) return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply_->error() != QNetworkReply::NoError) {
        fail(reply_->errorString());
        return;
    }
    // Redirects have been followed by now, and other success codes, such as 204, count as failures
    // too.
    if (status != 200) {
        fail(QStringLiteral("status %1").arg(status));
        return;
    }
    dropReply();
    decodeOffThread(std::move(body_));
    body_.clear();
}

void ImageFetch::decodeOffThread(QByteArray body) {
    // Copied into locals so that the job does not reach into the fetch, which may be destroyed
    // while it runs.
    const int bound = bound_;
    const bool byWidth = fit_ == Fit::width;
    runOffThread(
        this,
        [body = std::move(body), bound, byWidth]() mutable {
            QBuffer buffer(&body);
            buffer.open(QIODevice::ReadOnly);
            return byWidth ? decodeAtWidth(buffer, bound) : decodeWithin(buffer, bound);
        },
        after_, &ImageFetch::finish);
}

// The file is opened and read on the pool as well, so a slow disk does not hold up the UI thread.
void ImageFetch::decodeFileOffThread(const QString& path) {
    const int bound = bound_;
    const bool byWidth = fit_ == Fit::width;
    runOffThread(
        this,
        [path, bound, byWidth] {
            return byWidth ? decodeFileAtWidth(path, bound) : decodeFileWithin(path, bound);
        },
        after_, &ImageFetch::finish);
}

void ImageFetch::finish(DecodedImage result) {
    if (finished_) return;
    // Set before the signal, so a call that comes back here from a handler does nothing.
    finished_ = true;
    emit done(result);
}

void ImageFetch::fail(const QString& why) {
    dropReply();
    body_.clear();
    finish(DecodedImage{QImage(), {}, why.isEmpty() ? QStringLiteral("failed") : why});
}

void ImageFetch::dropReply() {
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    // Cleared and disconnected before the abort, because abort() emits finished at once and would
    // lead back into onFinished().
    reply_ = nullptr;
    reply->disconnect(this);
    if (reply->isRunning()) reply->abort();
    // Deletion is deferred since this can run inside one of the reply's own signals.
    reply->deleteLater();
}

}  // namespace quillarene
