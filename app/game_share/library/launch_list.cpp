/*
 * Assembles the list of startable items from the manager's applications, Steam, the talk companion
 * and the local scan, and keeps the recent-launch order beside it. Policy checks happen while
 * buildLaunchList runs, so recentItems, which looks ids up in a finished list, cannot bring back
 * an item that was refused. The functions work on values and hold no state between calls.
 */
#include "game_share/library/launch_list.h"

#include <QHash>
#include <QSet>

#include "game_share/library/game_share_texts.h"
#include "lan/models.h"

namespace quillarene {

QList<LaunchItem> buildLaunchList(const QList<QJsonObject>& managerApps, const SteamPolicy& policy,
                                  const QList<LaunchItem>& steamItems,
                                  const std::optional<LaunchItem>& talkItem,
                                  const QList<LaunchItem>& localItems) {
    QList<LaunchItem> list;
    QSet<QString> managerTargets;
    for (const QJsonObject& app : managerApps) {
        if (auto item = LaunchItem::fromManager(app)) {
            // Collected before the local items are visited, so a manager entry wins over a scanned
            // one with the same target.
            managerTargets.insert(item->target.toLower());
            list << *item;
        }
    }
    for (const LaunchItem& item : steamItems)
        if (policy.allowsApp(item.steamAppId.value_or(0))) list << item;
    if (talkItem && policy.allowsLocal(kTalkItemId, false, true)) list << *talkItem;
    for (const LaunchItem& item : localItems) {
        if (managerTargets.contains(item.target.toLower())) continue;
        if (policy.allowsLocal(item.id, item.cat == QLatin1String("game"))) list << item;
    }
    return list;
}

QList<LaunchItem> recentItems(const QList<LaunchItem>& launchList, const QStringList& recent) {
    QHash<QString, LaunchItem> byId;
    // If two items share an id, the later one replaces the earlier in this lookup.
    for (const LaunchItem& item : launchList) byId.insert(item.id, item);
    QList<LaunchItem> out;
    for (const QString& id : recent) {
        const auto it = byId.constFind(id);
        if (it != byId.constEnd()) out << *it;
    }
    return out;
}

QStringList recentAfterLaunch(const QStringList& recent, const QString& id) {
    // The new id counts towards the limit: launching a new id with 12 distinct recent ones keeps
    // the first 11 and drops the last. Relaunching a listed id just moves it to the front.
    QStringList out{id};
    for (const QString& old : recent) {
        if (out.size() >= kMaxRecent) break;
        if (old != id) out << old;
    }
    return out;
}

LaunchItem talkLaunchItem(const QString& exePath, const std::optional<QString>& iconFile) {
    LaunchItem item;
    item.id = kTalkItemId;
    item.name = game_texts::kTalkName;
    item.target = exePath;
    item.exePath = exePath;
    item.kind = QStringLiteral("plugin");
    item.cat = QStringLiteral("app");
    const qsizetype cut = std::max(exePath.lastIndexOf(u'\\'), exePath.lastIndexOf(u'/'));
    // A bare file name has no separator, which leaves installPath unset.
    if (cut > 0) item.installPath = exePath.left(cut);
    item.iconFile = iconFile;
    return item;
}

QList<LaunchItem> withIcons(const QList<LaunchItem>& items, const QHash<QString, QString>& icons) {
    QList<LaunchItem> out;
    out.reserve(items.size());
    for (const LaunchItem& item : items) {
        const auto it = icons.constFind(item.id);
        out << (it != icons.constEnd() ? item.withIcon(*it) : item);
    }
    return out;
}

}  // namespace quillarene
