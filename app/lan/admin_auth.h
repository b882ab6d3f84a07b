#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "core/ordered_json.h"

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

    bool operator==(const AdminConfig&) const = default;
};

}  // namespace quillarene
