#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "game_share/library/launch_item.h"
#include "lan/game_transfer.h"

namespace quillarene {

// What this PC may share with the cafe's other PCs, and who may fetch it. The game key and the
// Steam app manifest's name follow the rules in lan/game_transfer.h, shared with the copy order.

// What the transfer server may send for one launch item.
struct ShareableGame {
    QString dir;                       // the install folder as the launch item gives it
    QString folderName;                // its last segment, sent as the manifest's dir
    std::optional<QString> acfPath;    // Steam games: <library>\steamapps\appmanifest_<id>.acf
    std::optional<LaunchSpec> launch;  // other games: how the copy starts

    // Nothing when the item has no install folder or one that may not be shared.
    static std::optional<ShareableGame> fromItem(const LaunchItem& item);

    bool operator==(const ShareableGame&) const = default;
};

// A Windows folder that is neither a drive root, a protected top folder nor under Windows.
// ".." segments are resolved first, so "D:\Games\..\Windows\X" counts as under Windows.
bool isShareableDir(const QString& dir);

// How the copied item starts: its target relative to dir, plus args, cat and kind.
std::optional<LaunchSpec> launchSpecFromLaunchItem(const LaunchItem& item, const QString& dir);

// The expiry (ms since the epoch) of a transfer token "<id>.<expiry>.<mac>": 1 to 18 digits,
// or nothing.
std::optional<qint64> transferTokenExpiry(const QString& token);

// True when token is "<id>.<expiry>.<mac>" with the hub's MAC over this exact transfer and an
// expiry not before nowMs. An empty key never verifies: an unpaired PC shares nothing.
bool checkTransferToken(const QString& dst, const QString& key, qint64 nowMs,
                        const QString& sourceId, const QByteArray& keyBytes, const QString& token);

}  // namespace quillarene
