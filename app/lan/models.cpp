#include "lan/models.h"

#include <QJsonArray>
#include <QSet>

#include "base/json_read.h"
#include "lan/texts.h"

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

// Looked up in a set: a hub push can carry hundreds of thousands of ids, and a search of the
// list for each of them would hold the UI thread for seconds.
template <typename List>
bool sameMembers(const List& a, const List& b) {
    if (a.size() != b.size()) return false;
    QSet<typename List::value_type> inB;
    inB.reserve(b.size());
    for (const auto& x : b) inB.insert(x);
    for (const auto& x : a)
        if (!inB.contains(x)) return false;
    return true;
}

}  // namespace

SteamPolicy SteamPolicy::fromJson(const QJsonValue& value) {
    SteamPolicy p;
    if (!value.isObject()) return p;
    const QJsonObject o = value.toObject();
    if (o.value("mode") == QJsonValue(QStringLiteral("approved")))
        p.mode = QStringLiteral("approved");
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

namespace quillarene {
namespace {

// Numeric member: a JSON number truncated; missing or null gives nothing; false on a wrong type.
bool readNumber(const QJsonObject& o, const char* key, std::optional<qint64>& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isDouble()) return false;
    out = jsonToInt64(v);
    return true;
}

bool readText(const QJsonObject& o, const char* key, std::optional<QString>& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

QJsonValue orNull(const std::optional<qint64>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

constexpr const char* kModeNames[] = {"locked", "active", "paused", "maintenance"};

}  // namespace

QString agentModeName(AgentMode mode) { return QLatin1String(kModeNames[int(mode)]); }

std::optional<AgentState> AgentState::fromJson(const QJsonObject& d) {
    AgentState s;
    const QJsonValue mode = d.value("mode");
    for (int i = 0; i < 4; ++i)
        if (mode == QJsonValue(QLatin1String(kModeNames[i]))) s.mode = AgentMode(i);

    std::optional<qint64> now, played, cost;
    std::optional<QString> dev, gn;
    if (!readNumber(d, "now", now) || !readNumber(d, "sid", s.sid) ||
        !readText(d, "cust", s.customer) || !readNumber(d, "bal", s.balance) ||
        !readNumber(d, "rem", s.remaining) || !readNumber(d, "played", played) ||
        !readNumber(d, "cost", cost) || !readNumber(d, "rate", s.rate) ||
        !readText(d, "dev", dev) || !readText(d, "gn", gn) || !readText(d, "msg", s.message))
        return std::nullopt;
    s.now = now.value_or(0);
    s.played = played.value_or(0);
    s.cost = cost.value_or(0);
    s.device = dev.value_or(QString());
    s.cafeName = gn.value_or(QString());
    return s;
}

OrderedJsonObject AgentState::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("mode", agentModeName(mode))
        .add("now", now)
        .add("sid", orNull(sid))
        .add("cust", orNull(customer))
        .add("bal", orNull(balance))
        .add("rem", orNull(remaining))
        .add("played", played)
        .add("cost", cost)
        .add("rate", orNull(rate))
        .add("dev", device)
        .add("gn", cafeName)
        .add("msg", orNull(message));
    return o;
}

std::optional<HubConfig> HubConfig::fromJson(const QJsonObject& d) {
    HubConfig c;
    c.admin = AdminConfig::fromJson(d.value("admin"));
    if (!readText(d, "gid", c.gid) || !readText(d, "gn", c.gn) || !readText(d, "gl", c.gl) ||
        !readText(d, "hk", c.hk))
        return std::nullopt;
    const QJsonValue apps = d.value("apps");
    if (apps.isArray()) {
        QList<QJsonObject> list;
        for (const QJsonValue& item : apps.toArray())
            if (item.isObject()) list.append(item.toObject());
        c.apps = list;
    }
    const QJsonValue sp = d.value("sp");
    if (sp.isObject()) c.sp = SteamPolicy::fromJson(sp);
    bool rangeError = false;
    c.wx = WeatherInfo::fromJson(d.value("wx"), &rangeError);
    if (rangeError) return std::nullopt;
    return c;
}

std::optional<LoginResult> LoginResult::fromJson(const QJsonObject& d) {
    LoginResult r;
    r.ok = d.value("ok") == QJsonValue(true);
    if (!readText(d, "reason", r.reason) || !readText(d, "message", r.message)) return std::nullopt;
    return r;
}

OrderedJsonObject LoginResult::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("ok", ok).add("reason", orNull(reason)).add("message", orNull(message));
    return o;
}

LoginResult LoginResult::hubOffline() {
    return LoginResult{false, QStringLiteral("hub-offline"), texts::kHubOffline};
}

}  // namespace quillarene
