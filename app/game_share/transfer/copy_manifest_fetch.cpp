#include "game_share/transfer/copy_manifest_fetch.h"

#include <QJsonDocument>
#include <algorithm>

#include "base/clock.h"
#include "lan/transfer_limits.h"

namespace quillarene {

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
    body_.clear();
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
    // Busy or broken alike: the hub hears at once and may send this PC to another source.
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
