/*
 * Fetches the talk setup program, checks it and runs it. Each install call creates a
 * TalkInstallRun, which moves by callbacks from manifest to download, hash check and setup;
 * whichever step ends it calls finish, which answers at most once and schedules the run's
 * deletion. The signature covers the version and the hash, and the hash is compared with the
 * downloaded bytes, so the setup starts only after both checks. The run is a child of the
 * installer and borrows its client, clock and options.
 */
#include "core/talk/talk_installer.h"

#include <openssl/evp.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "core/cloud/api.h"
#include "core/cloud/bounded_exchange.h"
#include "core/cloud/endpoints.h"
#include "core/talk/ed25519.h"

namespace quillarene {
namespace {

// TalkCompanion forwards these codes to the hub as "msg", so their spelling is part of that
// message.
const QString kManifestError = QStringLiteral("manifest");
const QString kSignatureError = QStringLiteral("signature");
const QString kDownloadError = QStringLiteral("download");
const QString kShaError = QStringLiteral("sha");
const QString kInstallError = QStringLiteral("install");

bool matchesWhole(const QString& pattern, const QString& text) {
    // Anchored as a whole: "$" alone would also let a trailing newline through.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

QNetworkRequest requestFor(const QString& url) {
    QNetworkRequest request{QUrl(url)};
    // Any answer but 200 fails as it stands; nothing is fetched from where a redirect points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// A running SHA-256 over the chunks as they stream in (OpenSSL's, which uses the CPU's SHA
// instructions where there are any).
class Sha256Stream {
public:
    Sha256Stream() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        // One failed step keeps ok_ false: later chunks are skipped and hex() returns an empty
        // string, which cannot equal the manifest's 64 digits, so the run ends with "sha".
        ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1;
    }
    void add(const QByteArray& chunk) {
        ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), chunk.constData(),
                                      static_cast<size_t>(chunk.size())) == 1;
    }
    // 64 lower-case hexadecimal digits; empty when the hash failed on the way.
    QString hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        // Finalizing ends the running hash, so hex() belongs after the last chunk and is called
        // once.
        if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), digest, &size) != 1) return {};
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size))
                .toHex());
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
    bool ok_ = false;
};

}  // namespace

std::optional<TalkManifest> TalkManifest::fromJson(const QJsonObject& json, const QString& folder) {
    const QJsonValue version = json.value("version");
    const QJsonValue url = json.value("url");
    const QJsonValue sha = json.value("sha256");
    const QJsonValue signature = json.value("signature");
    // A missing member reads as undefined and fails isString just as a member of the wrong type
    // does.
    if (!version.isString() || !url.isString() || !sha.isString() || !signature.isString())
        return std::nullopt;
    TalkManifest m;
    m.version = version.toString();
    m.url = url.toString();
    // Lowered before the pattern check, so upper-case digits are accepted and the later comparison
    // with hex() still matches.
    m.sha256 = sha.toString().toLower();
    m.signature = signature.toString();
    if (!matchesWhole(QStringLiteral("[0-9]+(\\.[0-9]+){1,3}"), m.version)) return std::nullopt;
    if (!matchesWhole(QStringLiteral("[0-9a-f]{64}"), m.sha256)) return std::nullopt;
    // The folder ends in "/", so a sibling folder whose name merely begins with the same letters
    // does not match.
    if (!m.url.startsWith(folder)) return std::nullopt;
    // The size is optional: one that is not a number is ignored and does not reject the manifest.
    if (const QJsonValue size = json.value("size"); size.isDouble()) m.size = size.toDouble();
    return m;
}

QByteArray TalkManifest::signedText() const {
    // Version 1.4.2 gives "quillarene-talk|1.4.2|" followed by the 64 digits. The publisher must
    // sign exactly these bytes, so any change here invalidates existing signatures.
    return (TalkInstaller::kSignedPrefix + version + QLatin1Char('|') + sha256.toLower()).toUtf8();
}

QByteArray TalkInstaller::builtInPublicKey() {
    return QByteArray::fromBase64("Qq/S3Esaeyin/xwXYo7Yrfgx9Bi7NbK4pCsv7aHaTtU=");
}

// One installation from the manifest to the setup's exit; it deletes itself once it answered.
class TalkInstallRun : public QObject {
public:
    TalkInstallRun(TalkInstaller& installer, TalkInstaller::Progress progress, QObject* context,
                   TalkInstaller::Done done)
        : QObject(&installer),
          installer_(installer),
          progress_(std::move(progress)),
          context_(context),
          hadContext_(context != nullptr),
          done_(std::move(done)),
          timer_(installer.clock_.createTimer()) {
        timer_->setSingleShot(true);
    }

    void start() {
        report(QStringLiteral("manifest"), 0);
        BoundedExchange exchange;
        exchange.deadlineMs = TalkInstaller::kManifestTimeoutMs;
        // Capped while it streams, as the cloud's other answers are: one that never ends
        // must not fill the memory for 25 s.
        exchange.maxBytes = ApiClient::kMaxJsonBytes;
        exchange.unfollowedRedirectAnswers = true;
        sendBounded(*installer_.client_, installer_.clock_, requestFor(installer_.manifestUrl_),
                    exchange, this,
                    [this](const BoundedAnswer& answer) { manifestArrived(answer); });
    }

private:
    void report(const QString& stage, int percent) {
        if (progress_) progress_(stage, percent);
    }

    void onTimeout(std::function<void()> fn) {
        // Without this disconnect an earlier handler would still fire beside the new one.
        timer_->disconnect(this);
        connect(timer_.get(), &Timer::timeout, this, std::move(fn));
    }

    // The reply's HTTP status, nothing when no answer came (a network failure).
    static std::optional<int> statusOf(QNetworkReply* reply) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return std::nullopt;
        return status.toInt();
    }

    void manifestArrived(const BoundedAnswer& answer) {
        if (answer.tooLarge) return finish(TalkInstallResult::failed(kManifestError));
        // No HTTP status means the network failed, hence "download"; an answer that arrived but
        // cannot be used gives "manifest".
        if (!answer.status) return finish(TalkInstallResult::failed(kDownloadError));
        if (*answer.status != 200) return finish(TalkInstallResult::failed(kManifestError));
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject())
            return finish(TalkInstallResult::failed(kManifestError));
        const std::optional<TalkManifest> manifest =
            TalkManifest::fromJson(doc.object(), installer_.manifestFolder());
        if (!manifest) return finish(TalkInstallResult::failed(kManifestError));
        // With this option a stray character makes the decoding fail instead of being skipped; the
        // result is then not 64 bytes long and ed25519Verify refuses it.
        const QByteArray signature =
            QByteArray::fromBase64Encoding(manifest->signature.toUtf8(),
                                           QByteArray::AbortOnBase64DecodingErrors)
                .decoded;
        // Checked before the manifest is stored, a folder is made or its address is requested.
        if (!ed25519Verify(installer_.options_.publicKey, manifest->signedText(), signature))
            return finish(TalkInstallResult::failed(kSignatureError));
        // An early refusal from the announced size alone; bodyArrived holds the bytes really
        // received to the same limit. It also bounds the value that headArrived later casts to
        // qint64.
        if (manifest->size && *manifest->size > installer_.options_.maxBytes)
            return finish(TalkInstallResult::failed(kManifestError));
        manifest_ = *manifest;
        const QDir plugins(QDir(installer_.options_.dataDir()).filePath(QStringLiteral("plugins")));
        if (!QDir().mkpath(plugins.path())) return finish(TalkInstallResult::failed(kInstallError));
        // Version 1.4.2 gives talk-setup-1.4.2.exe, downloaded under that name plus ".part", so
        // the final name appears only after the hash matched.
        const QString setupName = QStringLiteral("talk-setup-") + manifest_.version + ".exe";
        setupPath_ = QDir::toNativeSeparators(plugins.filePath(setupName));
        partialPath_ = setupPath_ + QStringLiteral(".part");
        report(QStringLiteral("downloading"), 0);
        startDownload();
    }

    void startDownload() {
        reply_ = installer_.client_->get(requestFor(manifest_.url));
        // Bounds what the network side holds ahead of the file.
        reply_->setReadBufferSize(TalkInstaller::kReadBufferBytes);
        // The same handler serves both waits: first for the head, then, once headArrived restarts
        // the timer, for each next chunk.
        onTimeout([this] { finish(TalkInstallResult::failed(kDownloadError)); });
        timer_->start(TalkInstaller::kHeadTimeoutMs);
        connect(reply_, &QNetworkReply::metaDataChanged, this, &TalkInstallRun::headArrived);
        connect(reply_, &QNetworkReply::readyRead, this, &TalkInstallRun::bodyArrived);
        connect(reply_, &QNetworkReply::finished, this, &TalkInstallRun::downloadEnded);
    }

    void headArrived() {
        // Reached from metaDataChanged and also from bodyArrived and downloadEnded in case they
        // come first; headSeen_ lets only the first real head through.
        if (headSeen_ || finished_) return;
        const std::optional<int> status = statusOf(reply_);
        if (!status) return;  // not a head yet
        headSeen_ = true;
        if (*status != 200) return finish(TalkInstallResult::failed(kDownloadError));
        // The total serves only the percentage. With neither a length header nor a manifest size
        // it stays 0, and so does the reported progress.
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            total_ = length.toLongLong();
        else if (manifest_.size)
            total_ = static_cast<qint64>(*manifest_.size);
        // Opened only after a 200, so a refused download leaves an earlier partial file untouched.
        file_ = std::make_unique<QFile>(partialPath_);
        if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return finish(TalkInstallResult::failed(kInstallError));
        // From here on the limit is the silence between two chunks.
        timer_->start(installer_.options_.stallTimeoutMs);
    }

    void bodyArrived() {
        if (!headSeen_) headArrived();
        // Without a file there is nowhere to put the bytes, so they stay in the reply for a later
        // call.
        if (finished_ || !file_) return;
        // Restarted on each arrival, so a slow download may take any total time as long as no
        // single gap exceeds the limit.
        timer_->start(installer_.options_.stallTimeoutMs);
        while (reply_->bytesAvailable() > 0) {
            const QByteArray chunk = reply_->read(TalkInstaller::kReadBufferBytes);
            if (chunk.isEmpty()) break;
            // Counted before hashing and writing: the chunk that crosses the limit reaches neither
            // the hash nor the file.
            received_ += chunk.size();
            if (received_ > installer_.options_.maxBytes)
                return finish(TalkInstallResult::failed(kManifestError));  // too big
            hash_.add(chunk);
            // A short write, as on a full disk, counts as a failure too.
            if (file_->write(chunk) != chunk.size())
                return finish(TalkInstallResult::failed(kInstallError));
            // 52,428,800 of 209,715,200 bytes gives 5,242,880,000 / 209,715,200 = 25; the product
            // needs 64 bits. The clamp covers a total that was announced too small.
            const int percent =
                total_ < 1 ? 0
                           : static_cast<int>(std::clamp<qint64>(received_ * 100 / total_, 0, 100));
            // lastPercent_ starts at 0 because manifestArrived has already reported that value.
            if (percent != lastPercent_) {
                lastPercent_ = percent;
                report(QStringLiteral("downloading"), percent);
            }
        }
    }

    void downloadEnded() {
        if (finished_) return;
        // The reply can finish before its head or its last bytes were handled, so both handlers
        // get another turn here. Either may call finish, hence the finished_ check after each.
        if (!headSeen_) headArrived();
        if (finished_) return;
        if (reply_->error() != QNetworkReply::NoError || !file_)
            return finish(TalkInstallResult::failed(kDownloadError));
        bodyArrived();
        if (finished_) return;
        // Left running, the stall timer would end a long setup run as a failed download.
        timer_->stop();
        // The result of flush is kept because close ignores errors from its own flush.
        const bool flushed = file_->flush();
        file_->close();
        if (!flushed || file_->error() != QFileDevice::NoError)
            return finish(TalkInstallResult::failed(kInstallError));
        file_.reset();
        dropReply();

        report(QStringLiteral("verifying"), 100);
        if (hash_.hex() != manifest_.sha256) {
            // A file with the wrong hash is removed at once, while finish leaves other partial
            // files in place.
            QFile::remove(partialPath_);
            return finish(TalkInstallResult::failed(kShaError));
        }
        // Replaces an older setup file in one step.
        if (!replaceFile(partialPath_, setupPath_).isEmpty())
            return finish(TalkInstallResult::failed(kInstallError));
        report(QStringLiteral("installing"), 100);
        runSetup();
    }

    void runSetup() {
        QPointer<TalkInstallRun> self(this);
        // The setup may end after the run is gone, so self is checked before any member is
        // touched.
        const auto ended = [self](const ProcessResult& result) {
            if (!self) return;
            // A setup still running past the wait keeps its file.
            if (!result.timedOut) QFile::remove(self->setupPath_);
            // The order matters: an exit code means something only for a process that started and
            // ended within the wait.
            if (!result.started) return self->finish(std::nullopt);
            if (result.timedOut) return self->finish(TalkInstallResult::failed(kDownloadError));
            if (result.exitCode != 0) return self->finish(TalkInstallResult::failed(kInstallError));
            self->finish(TalkInstallResult::installed(self->manifest_.version));
        };
        installer_.options_.runSetup(setupPath_, TalkInstaller::kSetupArguments, this, ended);
    }

    void dropReply() {
        if (!reply_) return;
        // Cleared first, so a second call does nothing; the disconnect then keeps late signals of
        // this reply away from the run.
        QNetworkReply* reply = std::exchange(reply_, nullptr);
        reply->disconnect(this);
        // Not from inside the reply's own signal: it would report its error twice.
        QTimer::singleShot(0, reply, [reply] {
            // The lambda holds only the reply, since the run may already be deleted when it fires.
            // A finished reply needs no abort.
            if (reply->isRunning()) reply->abort();
            reply->deleteLater();
        });
    }

    void finish(std::optional<TalkInstallResult> result) {
        if (finished_) return;
        // Set before anything else, so a call that comes back in through done_ or a signal returns
        // at once.
        finished_ = true;
        timer_->stop();
        dropReply();
        if (file_) file_->close();  // a partial file stays; the next attempt replaces it
        file_.reset();
        if ((!hadContext_ || context_) && done_) done_(std::move(result));
        // Deferred because callers such as bodyArrived are still on the stack and read finished_
        // after this returns.
        deleteLater();
    }

    TalkInstaller& installer_;
    TalkInstaller::Progress progress_;
    QPointer<QObject> context_;
    // Tells a context that was destroyed, where done_ is skipped, from a call that passed none,
    // where done_ still runs.
    bool hadContext_;
    TalkInstaller::Done done_;
    std::unique_ptr<Timer> timer_;
    QNetworkReply* reply_ = nullptr;
    TalkManifest manifest_;
    QString setupPath_;
    QString partialPath_;
    std::unique_ptr<QFile> file_;
    Sha256Stream hash_;
    qint64 total_ = 0;
    qint64 received_ = 0;
    int lastPercent_ = 0;
    bool headSeen_ = false;
    bool finished_ = false;
};

// manifestUrl_ reads options_, so options_ must stay declared before it in the class.
TalkInstaller::TalkInstaller(Options options, Clock& clock, ProcessRunner& runner, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      clock_(clock),
      manifestUrl_((options_.apiBase.isEmpty() ? Endpoints::apiBase() : options_.apiBase) +
                   kManifestPath),
      client_(new QNetworkAccessManager(this)) {
    if (!options_.runSetup) {
        // The runner is captured by reference and must outlive this installer; a runSetup given in
        // the options replaces it entirely.
        options_.runSetup = [&runner](const QString& program, const QStringList& arguments,
                                      QObject* context, ProcessRunner::Done done) {
            runner.runWithoutKill(program, arguments, kSetupTimeoutMs, context, std::move(done));
        };
    }
}

TalkInstaller::~TalkInstaller() = default;

QString TalkInstaller::manifestFolder() const {
    // The + 1 keeps the final "/", on which the prefix check in fromJson relies.
    return manifestUrl_.left(manifestUrl_.lastIndexOf(QLatin1Char('/')) + 1);
}

void TalkInstaller::install(Progress progress, QObject* context, Done done) {
    // Owned by the installer as its parent until finish schedules its deletion. Two runs at once
    // for one version would write the same ".part" file, which is why callers must not overlap
    // them.
    auto* run = new TalkInstallRun(*this, std::move(progress), context, std::move(done));
    run->start();
}

}  // namespace quillarene
