#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "base/process_runner.h"

class QNetworkAccessManager;

namespace quillarene {

class Clock;

// The end of one talk companion installation: the installed version, or one of the error codes
// "manifest", "signature", "download", "sha", "install". Exactly one is set.
struct TalkInstallResult {
    std::optional<QString> version;
    std::optional<QString> error;

    static TalkInstallResult installed(const QString& version) { return {version, std::nullopt}; }
    static TalkInstallResult failed(const QString& code) { return {std::nullopt, code}; }
    bool operator==(const TalkInstallResult&) const = default;
};

// The cloud's "talk-latest.json" once its members passed their rules (the signature is still
// to be checked).
struct TalkManifest {
    QString version;  // two to four dot-separated numbers
    QString url;      // inside the manifest's folder
    QString sha256;   // 64 hexadecimal digits, lower case
    std::optional<double> size;
    QString signature;  // Base64 as sent

    // Nothing when a member is missing or breaks its rule; folder is the manifest address up to
    // and including its last "/".
    static std::optional<TalkManifest> fromJson(const QJsonObject& json, const QString& folder);
    // The bytes the signature covers: the fixed prefix, the version, "|", the lower-case hash.
    QByteArray signedText() const;
};

// Installs the talk companion: the signed manifest from the cloud, the setup program streamed
// to "plugins" while it is hashed, then the setup run silently for the current user.
class TalkInstaller : public QObject {
public:
    using Progress = std::function<void(const QString& stage, int percent)>;
    // Nothing: a failure the installer does not sort (a setup program that would not start);
    // the caller reports the installation as failed.
    using Done = std::function<void(std::optional<TalkInstallResult>)>;
    using SetupRunner = std::function<void(const QString& program, const QStringList& arguments,
                                           QObject* context, ProcessRunner::Done done)>;

    static constexpr qint64 kMaxBytes = 209'715'200;
    static constexpr int kManifestTimeoutMs = 25'000;
    static constexpr int kHeadTimeoutMs = 30'000;
    // A download that sends no byte for this long is given up, whatever its head promised.
    static constexpr int kStallTimeoutMs = 30'000;
    static constexpr int kSetupTimeoutMs = 480'000;
    static constexpr qint64 kReadBufferBytes = 1 << 20;
    // Ties a signature to talk manifests; the publishing side signs with the same prefix.
    static inline const QString kSignedPrefix = QStringLiteral("quillarene-talk|");
    static inline const QString kManifestPath = QStringLiteral("/desktop/talk-latest.json");
    static inline const QStringList kSetupArguments = {
        QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
        QStringLiteral("/NORESTART"), QStringLiteral("/CURRENTUSER")};

    // The publisher's Ed25519 public key (32 bytes).
    static QByteArray builtInPublicKey();

    struct Options {
        std::function<QString()> dataDir;
        // The cloud API's origin; empty: Endpoints' own.
        QString apiBase;
        QByteArray publicKey = builtInPublicKey();
        qint64 maxBytes = kMaxBytes;
        int stallTimeoutMs = kStallTimeoutMs;
        // Default: the runner, waiting at most 480 s and never killing the setup.
        SetupRunner runSetup;
    };

    TalkInstaller(Options options, Clock& clock, ProcessRunner& runner, QObject* parent = nullptr);
    ~TalkInstaller() override;

    QString manifestUrl() const { return manifestUrl_; }
    // The folder a setup program's address must lie in.
    QString manifestFolder() const;

    // progress gets ("manifest", 0), ("downloading", 0 then each new percentage), ("verifying",
    // 100), ("installing", 100); done runs once, unless context is destroyed first. One
    // installation at a time: the caller sees to that.
    virtual void install(Progress progress, QObject* context, Done done);

private:
    friend class TalkInstallRun;
    Options options_;
    Clock& clock_;
    QString manifestUrl_;
    QNetworkAccessManager* client_;
};

}  // namespace quillarene
