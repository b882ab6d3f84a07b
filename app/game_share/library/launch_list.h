#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "game_share/library/launch_item.h"
#include "lan/models.h"

namespace quillarene {

inline const QString kTalkItemId = QStringLiteral("plugin:talk");
// The most recent ids kept.
inline constexpr int kMaxRecent = 12;

// What the launch list is built from: the manager's apps, the Steam policy and the recent ids.
struct LaunchPolicy {
    QList<QJsonObject> apps;
    SteamPolicy steam;
    QStringList recent;
};

// What the customer may start, in order: the manager's applications, the Steam games the
// policy admits, the talk companion, then the local items the policy admits that are not
// also manager applications (by target, ignoring case).
QList<LaunchItem> buildLaunchList(const QList<QJsonObject>& managerApps, const SteamPolicy& policy,
                                  const QList<LaunchItem>& steamItems,
                                  const std::optional<LaunchItem>& talkItem,
                                  const QList<LaunchItem>& localItems);

// The launch-list items of the recent ids, in the order of recent; unknown ids are skipped.
QList<LaunchItem> recentItems(const QList<LaunchItem>& launchList, const QStringList& recent);
// recent after launching id: id first, then the others, at most kMaxRecent.
QStringList recentAfterLaunch(const QStringList& recent, const QString& id);

// The talk companion's item for its executable.
LaunchItem talkLaunchItem(const QString& exePath, const std::optional<QString>& iconFile = {});

// Items with the icons found for them (by id) attached.
QList<LaunchItem> withIcons(const QList<LaunchItem>& items, const QHash<QString, QString>& icons);

}  // namespace quillarene
