#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "game_share/library/launch_item.h"

namespace quillarene {

// The PC's games as the "inventory" event reports them.
struct InventorySources {
    QList<LaunchItem> steamItems;
    QList<LaunchItem> localItems;
    bool hasTalk = false;
    std::optional<QString> talkVersion;
};

inline constexpr int kInventoryMaxLocal = 300;
inline constexpr int kInventoryMaxDir = 260;

// {"games", "local", "plugins"}: the data of the "inventory" event.
QJsonObject inventoryData(const InventorySources& sources);
// The JSON text of [games, local, plugins]; equal inventories give equal texts.
QString inventorySignature(const QJsonObject& data);

// Remembers the signature of the inventory last queued, so an unchanged inventory is not
// sent again.
class InventoryTracker {
public:
    // The event data when the inventory differs from the one last queued; nothing otherwise.
    std::optional<QJsonObject> report(const InventorySources& sources);
    // Forgets the last signature (the hub link came online): the next report is sent.
    void forget() { signature_.reset(); }
    const std::optional<QString>& signature() const { return signature_; }

private:
    std::optional<QString> signature_;
};

}  // namespace quillarene
