#include "game_share/transfer/copy_manifest_fetch.h"

#include <QJsonDocument>
#include <algorithm>

#include "base/clock.h"
#include "lan/transfer_limits.h"

namespace quillarene {

CopyManifestFetch::CopyManifestFetch(HttpFetchPool& pool, Clock& clock, Times times, QByteArray url,
                                     QList<QByteArray> headers,
                                     std::function<bool()> busyRetryAllowed,
                                     std::function<bool()> cancelled, Done done)
    : pool_(pool),
      clock_(clock),
      times_(times),
      url_(std::move(url)),
      headers_(std::move(headers)),
      busyRetryAllowed_(std::move(busyRetryAllowed)),
      cancelled_(std::move(cancelled)),
      done_(std::move(done)) {}

CopyManifestFetch::~CopyManifestFetch() { stop(); }

void CopyManifestFetch::start() { send(); }

void CopyManifestFetch::stop() {
    dropReply();
    wait_.reset();
}

void CopyManifestFetch::send() {
    headSeen_ = false;
    body_.clear();
    deadline_ = clock_.createTimer();
    deadline_->setSingleShot(true);
    connect(deadline_.get(), &Timer::timeout, this,
            [this] { fail(QStringLiteral("source-offline")); });
    HttpFetchPool::Hooks hooks;
    hooks.sent = [this] {
        if (!headSeen_ && deadline_)
            deadline_->start(std::max<qint64>(0, times_.headMs - times_.connectMs));
    };
    hooks.head = [this](int code, const QByteArray&) { onHead(code); };
    hooks.body = [this](const char* data, qint64 n) {
        if (!reply_ || !headSeen_) return false;
        // Refused before the bytes past the largest honest manifest are held.
        if (body_.size() + n > kMaxManifestJsonBytes) {
            fail(QStringLiteral("bad-manifest"));
            return false;
        }
        body_.append(data, n);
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
        return;
    }
    if (code == 400 || code == 403 || code == 404) return fail(QStringLiteral("source-refused"));
    if (code == 503 && busyRetryAllowed_()) {
        // The source is serving others; ask again without giving up the copy.
        dropReply();
        wait_ = clock_.createTimer();
        wait_->setSingleShot(true);
        connect(wait_.get(), &Timer::timeout, this, [this] {
            wait_.reset();
            if (cancelled_()) return done_(std::nullopt, QStringLiteral("cancelled"));
            send();
        });
        wait_->start(times_.busyRetryMs);
        return;
    }
    fail(QStringLiteral("source-offline"));
}

void CopyManifestFetch::onFinished(bool ok) {
    if (!reply_) return;
    if (!ok || !headSeen_) return fail(QStringLiteral("source-offline"));
    QByteArray body = std::move(body_);
    dropReply();
    // Checked in place and dropped once parsed: a big manifest is held once at a time.
    if (!QByteArrayView(body).isValidUtf8()) return fail(QStringLiteral("bad-manifest"));
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    body = QByteArray();
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("bad-manifest"));
    std::optional<TransferManifest> manifest = TransferManifest::fromJson(doc.object());
    doc = QJsonDocument();
    if (!manifest) return fail(QStringLiteral("bad-manifest"));
    done_(std::move(manifest), QString());
}

void CopyManifestFetch::fail(const QString& reason) {
    dropReply();
    done_(std::nullopt, reason);
}

void CopyManifestFetch::dropReply() {
    deadline_.reset();
    reply_.reset();
}

}  // namespace quillarene
