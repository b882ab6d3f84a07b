#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "base/ordered_json.h"
#include "lan/admin_auth.h"
#include "lan/weather.h"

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

// The PC's mode as the hub sees it; on the wire its name in lower case.
enum class AgentMode { locked, active, paused, maintenance };

QString agentModeName(AgentMode mode);

// The hub's view of this PC, read from every "state" message (wire keys in brackets).
struct AgentState {
    AgentMode mode = AgentMode::locked;  // [mode]
    qint64 now = 0;                      // [now] the hub's clock, carried only
    std::optional<qint64> sid;           // [sid] session id
    std::optional<QString> customer;     // [cust]
    std::optional<qint64> balance;       // [bal] toman
    std::optional<qint64> remaining;     // [rem] seconds left
    qint64 played = 0;                   // [played] seconds
    qint64 cost = 0;                     // [cost] toman
    std::optional<qint64> rate;          // [rate] toman per hour
    QString device;                      // [dev]
    QString cafeName;                    // [gn]
    std::optional<QString> message;      // [msg]

    // Nothing when a number member holds a non-number or a text member a non-text.
    static std::optional<AgentState> fromJson(const QJsonObject& data);
    // All twelve keys, absent ones as null.
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    bool operator==(const AgentState&) const = default;
};

// The cafe's settings from a "config" message; an absent field means nothing usable came.
struct HubConfig {
    std::optional<AdminConfig> admin;
    std::optional<QString> gid;
    std::optional<QString> gn;
    std::optional<QString> gl;
    std::optional<QList<QJsonObject>> apps;
    std::optional<QString> hk;
    std::optional<SteamPolicy> sp;
    std::optional<WeatherInfo> wx;

    // Nothing (the message is dropped) when gid, gn, gl or hk is neither text nor null, or
    // the weather's time is out of range; unusable admin, apps, sp or wx only stay absent.
    static std::optional<HubConfig> fromJson(const QJsonObject& data);
};

// The hub's answer to a customer login.
struct LoginResult {
    bool ok = false;
    std::optional<QString> reason;   // kebab-case code
    std::optional<QString> message;  // Persian sentence for the customer

    // Nothing when reason or message is neither text nor null.
    static std::optional<LoginResult> fromJson(const QJsonObject& data);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    // The answer whenever a login cannot reach the hub or the hub does not answer.
    static LoginResult hubOffline();

    bool operator==(const LoginResult&) const = default;
};

}  // namespace quillarene
