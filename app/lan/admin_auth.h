#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "base/ordered_json.h"

namespace quillarene {

// The cafe's admin credential record, pushed by the hub (a PBKDF2-HMAC-SHA256 of the password).
struct AdminConfig {
    QString user;
    QString salt;
    QString hash;
    qint64 iter = 0;

    // An object with text user, salt, hash and an integer iter; nothing otherwise.
    static std::optional<AdminConfig> fromJson(const QJsonValue& value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    // Checks a typed user (trimmed, lower-cased) and password (as typed) against the record.
    // Nothing when the record's salt is not hex (a broken record, not a wrong password) or the
    // derivation could not run.
    std::optional<bool> verify(const QString& typedUser, const QString& password) const;

    bool operator==(const AdminConfig&) const = default;
};

// PBKDF2-HMAC-SHA256, first 32-byte block only; iterations below 1 count as 1. Empty when
// the derivation could not run.
QByteArray pbkdf2Sha256Block(const QByteArray& password, const QByteArray& salt, qint64 iterations);

// Failed admin logins: every fifth failure locks the dialog for 5, 15, then 60 minutes.
struct AdminLockout {
    static constexpr int threshold = 5;
    int failures = 0;
    std::optional<QDateTime> lockedUntil;

    void registerFailure(const QDateTime& now);
    bool isLocked(const QDateTime& now) const;
    // Milliseconds the lock still runs; 0 when not locked.
    qint64 remaining(const QDateTime& now) const;
};

}  // namespace quillarene
