#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <optional>

#include "base/ordered_json.h"

namespace quillarene {

// A relative "/" path that cannot leave its folder or name a device on Windows: 1-400 code
// units, no NUL, ":", "\" or leading "/", no empty, ".", ".." or reserved segment, no segment
// ending in "." or " ", none of < > " | ? * or control characters.
bool isSafeRelativePath(const QString& path);

// A game key: "steam:" and 1-10 digits, or "local:" and 1-80 of A-Z a-z 0-9 : _ . -. The hub's
// copy order and the transfer server check it alike.
bool isGameKey(const QString& key);

// The file name of a Steam app manifest, "appmanifest_<1-10 digits>.acf".
bool isSteamManifestName(const QString& name);
// The app manifest's file name for one Steam app id.
QString steamManifestName(const QString& appId);

// The hub's order to copy one game from another PC ("copy-game").
struct CopyCommand {
    QString job;   // [A-Za-z0-9_-]{8,40}
    QString key;   // steam:<id> or local:<id>
    QString name;  // trimmed, at most 80 code units
    QString src;   // the source PC as the hub names it
    QString host;  // LAN IPv4 of the source
    qint64 port = 0;
    QString tok;
    qint64 exp = 0;    // deadline, ms since the epoch
    bool act = false;  // may copy while a customer uses this PC
    qint64 lim = 0;    // MiB/s, 0 = no limit
    std::optional<QString> dst;
    std::optional<QString> sn;

    // Nothing when any rule fails: the whole order is dropped.
    static std::optional<CopyCommand> fromJson(const QJsonValue& value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    // A private (10/8, 172.16/12, 192.168/16) or loopback IPv4 in dotted form.
    static bool isLanIpv4(const QString& text);
    // An absolute folder below a drive root, like D:\Games, whose segments cannot climb out.
    static bool isValidTargetDir(const QString& text);

    bool operator==(const CopyCommand&) const = default;
};

// One file a source PC offers.
struct TransferFile {
    QString path;
    qint64 size = 0;
    qint64 mtime = 0;  // ms since the epoch; 0 when not recorded

    bool operator==(const TransferFile&) const = default;
};

// How the copied game starts on the destination.
struct LaunchSpec {
    QString exe;   // relative to the game folder
    QString args;  // at most 300 code units, no NUL
    QString cat;   // game or app
    QString kind;  // [a-z0-9_-]{1,20}

    static std::optional<LaunchSpec> fromJson(const QJsonValue& value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    bool operator==(const LaunchSpec&) const = default;
};

// What a source PC offers for one game.
struct TransferManifest {
    QList<TransferFile> files;
    QString dir;
    std::optional<QString> acfName;
    std::optional<QString> acf;
    std::optional<LaunchSpec> launch;

    // Nothing when anything is off; a launch whose exe is not among the files is left out.
    static std::optional<TransferManifest> fromJson(const QJsonValue& value);
    // The same reading straight from the JSON text, piece by piece as next hands it over (an
    // empty piece at the end), holding only what the manifest keeps: members it does not know
    // are checked and skipped without being built, and a text or a list is kept only up to
    // its limit. Nothing when the text is not strict UTF-8 JSON (a repeated member counts
    // once, the last) or fromJson would give nothing.
    static std::optional<TransferManifest> fromJsonText(
        const std::function<QByteArrayView()>& next);
    static std::optional<TransferManifest> fromJsonText(QByteArrayView text);

    // The rules of fromJson for one "files" entry [path, size] or [path, size, mtime] (mtime
    // undefined when the entry has two elements), and for the other members together with the
    // entries read: the steps both readers share.
    static std::optional<TransferFile> fileFromJson(const QJsonValue& path, const QJsonValue& size,
                                                    const QJsonValue& mtime);
    static std::optional<TransferManifest> fromMembers(const QJsonObject& members,
                                                       QList<TransferFile> files);
    OrderedJsonObject toOrderedJson() const;
    // The same text as toOrderedJson().toCompactJson(), written straight from the list: a big
    // game's 300,000 entries would otherwise go through a QJsonArray each.
    QByteArray toCompactJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    // Sum of the file sizes (saturates instead of overflowing).
    qint64 totalBytes() const;

    bool operator==(const TransferManifest&) const = default;
};

// One progress report of a copy job ("copy-progress").
struct CopyProgress {
    Q_GADGET
    Q_PROPERTY(QString stage MEMBER stage)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(qint64 speed MEMBER speed)
    Q_PROPERTY(bool final READ isFinal)
    Q_PROPERTY(QVariant fraction READ fractionValue)
    Q_PROPERTY(QString statusText READ statusText)
public:
    QString job;
    QString stage;  // queued, waiting, checking, copying, finishing, done, failed, cancelled
    qint64 bytes = 0;
    qint64 total = 0;
    qint64 speed = 0;            // average bytes per second of the current run
    std::optional<QString> msg;  // reason word

    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    bool isFinal() const;
    // bytes / total within 0..1; nothing while total is 0.
    std::optional<double> fraction() const;
    QVariant fractionValue() const { return fraction() ? QVariant(*fraction()) : QVariant(); }
    QString statusText() const;

    // speed is not compared.
    bool operator==(const CopyProgress& o) const {
        return job == o.job && stage == o.stage && bytes == o.bytes && total == o.total &&
               msg == o.msg;
    }
};

// The result of one copier run.
struct CopyOutcome {
    bool ok = false;
    std::optional<QString> reason;
    std::optional<TransferManifest> manifest;
    std::optional<QString> dir;
};

// The cancellation flag the copy job sets and the copier reads.
struct CopyCancel {
    std::atomic<bool> cancelled{false};
};

}  // namespace quillarene

Q_DECLARE_METATYPE(quillarene::CopyProgress)
