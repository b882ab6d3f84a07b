#include "lan/models.h"

#include <QJsonArray>
#include <QSet>

#include "lan/json_read.h"

namespace quillarene {
namespace {

QList<qint64> readAppIds(const QJsonValue& v) {
    QList<qint64> out;
    if (!v.isArray()) return out;
    QSet<qint64> seen;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isDouble()) continue;
        const qint64 id = jsonToInt64(item);
        if (id <= 0 || seen.contains(id)) continue;
        seen.insert(id);
        out.append(id);
    }
    return out;
}

QStringList readLocalIds(const QJsonValue& v) {
    constexpr qsizetype kMaxLength = 80;
    constexpr qsizetype kMaxCount = 1000;
    QStringList out;
    if (!v.isArray()) return out;
    QSet<QString> seen;
    for (const QJsonValue& item : v.toArray()) {
        if (out.size() >= kMaxCount) break;
        if (!item.isString()) continue;
        const QString id = item.toString();
        if (id.isEmpty() || id.size() > kMaxLength || seen.contains(id)) continue;
        seen.insert(id);
        out.append(id);
    }
    return out;
}

QJsonArray toArray(const QList<qint64>& ids) {
    QJsonArray a;
    for (qint64 id : ids) a.append(id);
    return a;
}

template <typename List>
bool sameMembers(const List& a, const List& b) {
    if (a.size() != b.size()) return false;
    for (const auto& x : a)
        if (!b.contains(x)) return false;
    return true;
}

}  // namespace

SteamPolicy SteamPolicy::fromJson(const QJsonValue& value) {
    SteamPolicy p;
    if (!value.isObject()) return p;
    const QJsonObject o = value.toObject();
    if (o.value("mode") == QJsonValue(QStringLiteral("approved"))) p.mode = QStringLiteral("approved");
    p.blocked = readAppIds(o.value("blocked"));
    p.approved = readAppIds(o.value("approved"));
    p.showLocal = o.value("showLocal") != QJsonValue(false);
    p.showApps = o.value("showApps") != QJsonValue(false);
    p.blockedLocal = readLocalIds(o.value("blockedLocal"));
    p.approvedLocal = readLocalIds(o.value("approvedLocal"));
    p.runAdminAll = o.value("runAdminAll") == QJsonValue(true);
    return p;
}

OrderedJsonObject SteamPolicy::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("mode", mode)
        .add("blocked", toArray(blocked))
        .add("approved", toArray(approved))
        .add("showLocal", showLocal)
        .add("showApps", showApps)
        .add("blockedLocal", QJsonArray::fromStringList(blockedLocal))
        .add("approvedLocal", QJsonArray::fromStringList(approvedLocal))
        .add("runAdminAll", runAdminAll);
    return o;
}

bool SteamPolicy::allowsApp(qint64 appId) const {
    if (mode == QLatin1String("approved")) return approved.contains(appId);
    return !blocked.contains(appId);
}

bool SteamPolicy::allowsLocal(const QString& id, bool isGame, bool plugin) const {
    if (!showLocal) return false;
    if (!isGame && !showApps) return false;
    if (blockedLocal.contains(id)) return false;
    if (!plugin && mode == QLatin1String("approved")) return approvedLocal.contains(id);
    return true;
}

bool SteamPolicy::operator==(const SteamPolicy& other) const {
    return mode == other.mode && showLocal == other.showLocal && showApps == other.showApps &&
           runAdminAll == other.runAdminAll && sameMembers(blocked, other.blocked) &&
           sameMembers(approved, other.approved) && sameMembers(blockedLocal, other.blockedLocal) &&
           sameMembers(approvedLocal, other.approvedLocal);
}

}  // namespace quillarene
