#include "lan/admin_auth.h"

#include <QMessageAuthenticationCode>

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
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData("\x00\x00\x00\x01", 4);  // block number 1, big-endian
    QByteArray u = mac.result();
    QByteArray out = u;
    for (qint64 i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype b = 0; b < out.size(); ++b) out[b] = char(out[b] ^ u[b]);
    }
    return out;
}

std::optional<bool> AdminConfig::verify(const QString& typedUser, const QString& password) const {
    if (password.isEmpty()) return false;
    const QString normalUser = typedUser.trimmed().toLower();
    const std::optional<QByteArray> saltBytes = hexDecode(salt);
    if (!saltBytes) return std::nullopt;
    const QByteArray derived =
        pbkdf2Sha256Block(password.toUtf8(), *saltBytes + '|' + normalUser.toUtf8(), iter);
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
