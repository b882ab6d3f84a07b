#include "game_share/transfer/shared/share_policy.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <QRegularExpression>
#include <QStringList>

#include "base/text_match.h"
#include "lan/frame.h"

namespace quillarene {
namespace {

// HMAC-SHA256 under a key that rarely changes. The server checks a token on every request:
// fetching the algorithm and hashing the key each time cost more than the token's few dozen
// bytes, so the keyed state is made once per key and copied for each text.
class KeyedMac {
public:
    KeyedMac() = default;
    KeyedMac(const KeyedMac&) = delete;
    KeyedMac& operator=(const KeyedMac&) = delete;
    ~KeyedMac() {
        EVP_MAC_CTX_free(keyed_);
        EVP_MAC_free(mac_);
        OPENSSL_cleanse(key_.data(), size_t(key_.size()));
    }

    QByteArray sign(const QByteArray& key, const QByteArray& text) {
        if (!keyed_ || key != key_) rekey(key);
        EVP_MAC_CTX* ctx = keyed_ ? EVP_MAC_CTX_dup(keyed_) : nullptr;
        QByteArray out(32, Qt::Uninitialized);
        size_t length = 0;
        const bool ok =
            ctx &&
            EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(text.constData()),
                           size_t(text.size())) &&
            EVP_MAC_final(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                          size_t(out.size())) &&
            length == 32;
        EVP_MAC_CTX_free(ctx);
        if (!ok) return hmacSha256(key, QString::fromUtf8(text));
        return out;
    }

private:
    void rekey(const QByteArray& key) {
        EVP_MAC_CTX_free(keyed_);
        keyed_ = nullptr;
        OPENSSL_cleanse(key_.data(), size_t(key_.size()));
        key_.clear();
        if (!mac_) mac_ = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!mac_) return;
        EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac_);
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                                     OSSL_PARAM_construct_end()};
        if (!ctx || !EVP_MAC_init(ctx, reinterpret_cast<const unsigned char*>(key.constData()),
                                  size_t(key.size()), params)) {
            EVP_MAC_CTX_free(ctx);
            return;
        }
        keyed_ = ctx;
        key_ = key;
        key_.detach();
    }

    EVP_MAC* mac_ = nullptr;
    EVP_MAC_CTX* keyed_ = nullptr;
    QByteArray key_;
};

// [A-Za-z0-9_-]{8,40}
bool isTokenId(QStringView id) {
    if (id.size() < 8 || id.size() > 40) return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
              u == u'_' || u == u'-'))
            return false;
    }
    return true;
}

QString backslashed(QString path) {
    path.replace(u'/', u'\\');
    while (path.endsWith(u'\\')) path.chop(1);
    return path;
}

// The folder's segments below the drive with "." and empty segments dropped and ".." applied;
// nothing when ".." would climb above the drive root.
std::optional<QStringList> resolvedSegments(const QString& afterDrive) {
    QStringList out;
    for (const QString& segment : afterDrive.split(u'\\')) {
        if (segment.isEmpty() || segment == u'.') continue;
        if (segment == QLatin1String("..")) {
            if (out.isEmpty()) return std::nullopt;
            out.removeLast();
            continue;
        }
        out.append(segment);
    }
    return out;
}

// A name Windows opens as written: trailing dots and spaces are dropped by Windows
// ("Windows." opens Windows), ":" names a stream ("Users::$INDEX_ALLOCATION" opens Users).
bool isPlainName(const QString& segment) {
    if (segment.endsWith(u'.') || segment.endsWith(u' ')) return false;
    for (QChar c : segment) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u':' || u == u'<' || u == u'>' || u == u'"' || u == u'|' ||
            u == u'?' || u == u'*')
            return false;
    }
    return true;
}

}  // namespace

bool isShareableDir(const QString& dir) {
    const QString d = backslashed(dir);
    if (!startsWithDriveRoot(d) || d.size() < 4 || d.at(3) == u'\\') return false;
    const auto segments = resolvedSegments(d.mid(3));
    if (!segments || segments->isEmpty()) return false;
    for (const QString& segment : *segments)
        if (!isPlainName(segment)) return false;
    static const QStringList kProtected = {
        "windows",     "program files", "program files (x86)",      "users",
        "programdata", "$recycle.bin",  "system volume information"};
    const QString top = segments->first().toLower();
    if (segments->size() == 1) {
        // A short name like PROGRA~1 may stand for any protected folder.
        if (kProtected.contains(top) || top.contains(u'~')) return false;
    }
    return top != QLatin1String("windows");
}

std::optional<LaunchSpec> launchSpecFromLaunchItem(const LaunchItem& item, const QString& dir) {
    QString exe = item.target;
    exe.replace(u'/', u'\\');
    const QString folder = backslashed(dir);
    if (!startsWithDriveRoot(exe) || folder.isEmpty()) return std::nullopt;
    if (!exe.toLower().startsWith(folder.toLower() + u'\\')) return std::nullopt;
    QString relative = exe.mid(folder.size() + 1);
    relative.replace(u'\\', u'/');
    if (!isSafeRelativePath(relative)) return std::nullopt;

    QString kind;
    for (QChar c : item.kind.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-')
            kind.append(c);
    }
    if (kind.isEmpty()) kind = QStringLiteral("game");
    kind.truncate(20);

    LaunchSpec spec;
    spec.exe = relative;
    // The reader refuses a NUL, so such args would cost the whole launch description.
    spec.args = item.args.size() <= 300 && !item.args.contains(QChar(0)) ? item.args : QString();
    spec.cat = item.cat == QLatin1String("game") ? QStringLiteral("game") : QStringLiteral("app");
    spec.kind = kind;
    return spec;
}

std::optional<ShareableGame> ShareableGame::fromItem(const LaunchItem& item) {
    const std::optional<QString> raw = item.installDir();
    if (!raw || !isShareableDir(*raw)) return std::nullopt;
    const QString d = backslashed(*raw);
    const QStringList rawSegments = d.mid(3).split(u'\\', Qt::SkipEmptyParts);
    const auto segments = resolvedSegments(d.mid(3));
    if (!segments || segments->isEmpty()) return std::nullopt;
    // Served and checked in one form, so what was judged is what is opened.
    const QString dir = d.left(3) + segments->join(u'\\');

    ShareableGame game;
    game.dir = dir;
    game.folderName = segments->last();
    if (item.steamAppId) {
        // Exactly <library>\steamapps\common\<folder>: a folder name that climbs or names
        // another level is not a Steam install.
        for (const QString& s : rawSegments)
            if (s == u'.' || s == QLatin1String("..")) return std::nullopt;
        if (segments->size() < 2 ||
            segments->at(segments->size() - 2).toLower() != QLatin1String("common"))
            return std::nullopt;
        const QStringList library = QStringList{d.left(2)} + segments->mid(0, segments->size() - 2);
        game.acfPath =
            library.join(u'\\') + u'\\' + steamManifestName(QString::number(*item.steamAppId));
    } else {
        game.launch = launchSpecFromLaunchItem(item, dir);
    }
    return game;
}

std::optional<qint64> transferTokenExpiry(const QString& token) {
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3) return std::nullopt;
    return decimalValue(parts[1], 18);
}

namespace {

bool checkTokenMac(const QString& dst, const QString& key, qint64 nowMs, const QString& sourceId,
                   const QByteArray& keyBytes, const QString& token) {
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3) return false;
    const QString& mac = parts[2];
    if (mac.size() != 64) return false;
    const std::optional<qint64> expiry = decimalValue(parts[1], 18);
    if (!expiry || *expiry < nowMs) return false;
    if (!isTokenId(parts[0])) return false;
    // With no secret anyone could compute the MAC.
    if (keyBytes.isEmpty()) return false;
    const QByteArray text = "xfer|" + parts[0].toLatin1() + '|' + sourceId.toUtf8() + '|' +
                            dst.toUtf8() + '|' + key.toUtf8() + '|' + QByteArray::number(*expiry);
    // One per thread: the keyed state is not shared between threads.
    static thread_local KeyedMac signer;
    return constantTimeEquals(mac, hexOf(signer.sign(keyBytes, text)));
}

// The last token that passed, with what it was checked against: a copy presents one token on
// every request, and its MAC only needs computing once. The expiry is checked every time.
struct VerifiedToken {
    QString token;
    QString dst;
    QString key;
    QString sourceId;
    QByteArray keyBytes;
    qint64 expiry = 0;
};

}  // namespace

bool checkTransferToken(const QString& dst, const QString& key, qint64 nowMs,
                        const QString& sourceId, const QByteArray& keyBytes, const QString& token) {
    static thread_local std::optional<VerifiedToken> lastGood;
    // Compared without stopping at the first difference, as the MAC is.
    if (lastGood && !keyBytes.isEmpty() && lastGood->keyBytes == keyBytes && lastGood->dst == dst &&
        lastGood->key == key && lastGood->sourceId == sourceId &&
        constantTimeEquals(token, lastGood->token))
        return lastGood->expiry >= nowMs;
    const bool ok = checkTokenMac(dst, key, nowMs, sourceId, keyBytes, token);
    if (ok) {
        lastGood = VerifiedToken{token,    dst,      key,
                                 sourceId, keyBytes, transferTokenExpiry(token).value_or(0)};
        lastGood->keyBytes.detach();
    }
    return ok;
}

}  // namespace quillarene
