#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/ordered_json.h"

namespace quillarene {

// The hub's rules for which Steam and local launch items are shown, and which run elevated.
struct SteamPolicy {
    QString mode = QStringLiteral("all");  // "all" or "approved"
    QList<qint64> blocked;
    QList<qint64> approved;
    bool showLocal = true;
    bool showApps = true;
    QStringList blockedLocal;
    QStringList approvedLocal;
    bool runAdminAll = false;

    // Never fails: anything that is not an object gives the default policy.
    static SteamPolicy fromJson(const QJsonValue& value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    bool allowsApp(qint64 appId) const;
    bool allowsLocal(const QString& id, bool isGame, bool plugin = false) const;

    // Lists compare as sets of equal length: their order does not matter.
    bool operator==(const SteamPolicy& other) const;
};

}  // namespace quillarene
