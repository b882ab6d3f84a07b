#include "lan/admin_auth.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstdint>

#include "base/json_read.h"
#include "lan/frame.h"

namespace quillarene {

std::optional<AdminConfig> AdminConfig::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue user = o.value("user"), salt = o.value("salt"), hash = o.value("hash"),
                     iter = o.value("iter");
    if (!user.isString() || !salt.isString() || !hash.isString() || !isJsonInteger(iter))
        return std::nullopt;
    return AdminConfig{user.toString(), salt.toString(), hash.toString(),
                       iter.toVariant().toLongLong()};
}

OrderedJsonObject AdminConfig::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("user", user).add("salt", salt).add("hash", hash).add("iter", iter);
    return o;
}

QByteArray pbkdf2Sha256Block(const QByteArray& password, const QByteArray& salt,
                             qint64 iterations) {
    // OpenSSL's PBKDF2 runs several times faster than an HMAC loop over Qt, and the check runs
    // on the UI thread; its iteration count is 64-bit, as the record's is.
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
    EVP_KDF_CTX* ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    EVP_KDF_free(kdf);
    if (!ctx) return {};
    uint64_t iter = static_cast<uint64_t>(std::max<qint64>(1, iterations));
    // No SP 800-132 floors on salt and count: the record is the hub's choice.
    int pkcs5 = 1;
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD,
                                          const_cast<char*>(password.constData()),
                                          size_t(password.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.constData()),
                                          size_t(salt.size())),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iter),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
        OSSL_PARAM_construct_end(),
    };
    QByteArray key(32, '\0');
    const bool ok = EVP_KDF_derive(ctx, reinterpret_cast<unsigned char*>(key.data()),
                                   size_t(key.size()), params) == 1;
    EVP_KDF_CTX_free(ctx);
    return ok ? key : QByteArray();
}

std::optional<bool> AdminConfig::verify(const QString& typedUser, const QString& password) const {
    if (password.isEmpty()) return false;
    const QString normalUser = typedUser.trimmed().toLower();
    const std::optional<QByteArray> saltBytes = hexDecode(salt);
    if (!saltBytes) return std::nullopt;
    const QByteArray derived =
        pbkdf2Sha256Block(password.toUtf8(), *saltBytes + '|' + normalUser.toUtf8(), iter);
    // A derivation that could not run proves nothing; never compare its empty key.
    if (derived.isEmpty()) return std::nullopt;
    // Both comparisons always run, so the time says nothing about which one failed.
    const bool hashOk = constantTimeEquals(hash, hexOf(derived));
    const bool userOk = constantTimeEquals(user, normalUser);
    return hashOk & userOk;
}

void AdminLockout::registerFailure(const QDateTime& now) {
    ++failures;
    if (failures % threshold != 0) return;
    const int k = failures / threshold;
    const int minutes = k == 1 ? 5 : k == 2 ? 15 : 60;
    lockedUntil = now.addSecs(qint64(minutes) * 60);
}

bool AdminLockout::isLocked(const QDateTime& now) const {
    return lockedUntil && now < *lockedUntil;
}

qint64 AdminLockout::remaining(const QDateTime& now) const {
    if (!isLocked(now)) return 0;
    return now.msecsTo(*lockedUntil);
}

}  // namespace quillarene
