/*
 * Builds the PC's inventory as JSON from the cached scan lists and hands it out only when it
 * differs from the last one reported. The tracker compares a compact text of the data, its
 * signature, and remembers the newest.
 */
#include "game_share/library/inventory.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quillarene {
namespace {

void putDir(QJsonObject& o, const LaunchItem& item) {
    // An item without an install folder gets no "dir" key; a long path is cut to kInventoryMaxDir
    // characters.
    if (const auto dir = item.installDir())
        o.insert(QStringLiteral("dir"), dir->left(kInventoryMaxDir));
}

}  // namespace

QJsonObject inventoryData(const InventorySources& sources) {
    QJsonArray games;
    for (const LaunchItem& item : sources.steamItems) {
        // The app id serves as the entry's id and is dereferenced below, so items without one are
        // left out.
        if (!item.steamAppId) continue;
        QJsonObject o{{QStringLiteral("id"), QJsonValue(*item.steamAppId)},
                      {QStringLiteral("name"), item.name}};
        if (item.buildId) o.insert(QStringLiteral("build"), QJsonValue(*item.buildId));
        if (item.sizeOnDisk) o.insert(QStringLiteral("size"), QJsonValue(*item.sizeOnDisk));
        putDir(o, item);
        games.append(o);
    }
    QJsonArray local;
    // Items past the limit are dropped, so a change among them alone causes no new report.
    for (const LaunchItem& item : sources.localItems.mid(0, kInventoryMaxLocal)) {
        QJsonObject o{{QStringLiteral("id"), item.id},
                      {QStringLiteral("name"), item.name},
                      {QStringLiteral("kind"), item.kind},
                      {QStringLiteral("cat"), item.cat}};
        if (item.sizeOnDisk) o.insert(QStringLiteral("size"), QJsonValue(*item.sizeOnDisk));
        putDir(o, item);
        local.append(o);
    }
    QJsonObject plugins;
    // An empty version means installed but unknown; a missing key means not installed.
    if (sources.hasTalk)
        plugins.insert(QStringLiteral("talk"), sources.talkVersion.value_or(QString()));
    return {{QStringLiteral("games"), games},
            {QStringLiteral("local"), local},
            {QStringLiteral("plugins"), plugins}};
}

QString inventorySignature(const QJsonObject& data) {
    // Order counts: the same games listed in another order give a different signature.
    const QJsonArray parts{data.value(QStringLiteral("games")), data.value(QStringLiteral("local")),
                           data.value(QStringLiteral("plugins"))};
    return QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> InventoryTracker::report(const InventorySources& sources) {
    QJsonObject data = inventoryData(sources);
    QString signature = inventorySignature(data);
    if (signature_ == signature) return std::nullopt;
    // Stored before the data is returned, so it counts as reported as soon as the caller has it.
    signature_ = std::move(signature);
    return data;
}

}  // namespace quillarene
