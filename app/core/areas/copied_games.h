#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

#include "game_share/library/launch_item.h"

namespace quillarene {

class PcFiles;
struct LaunchSpec;

// copied-games.json: the games this PC took from another one, which the launch list shows.
class CopiedGames {
public:
    // file is the list's path; files turns its Windows paths into paths of this system.
    CopiedGames(std::function<QString()> file, std::function<const PcFiles&()> files);

    QString file() const { return file_(); }
    // The entries that are objects; nothing when the file is missing, unreadable or not a JSON
    // array.
    QList<QJsonObject> read() const;
    // Adds the game, replacing an entry with its key; false when it is not in the file. A file
    // that cannot be read is held: its content is unknown, so nothing is written over it. One
    // that is not a list is first kept aside as "copied-games.json.bad", then replaced.
    bool add(const QString& key, const QString& name, const QString& dir,
             const LaunchSpec& spec) const;
    QString badFile() const { return file_() + QStringLiteral(".bad"); }
    // The entries whose program is still there, as launch items.
    QList<LaunchItem> items() const;

private:
    std::function<QString()> file_;
    std::function<const PcFiles&()> files_;
};

}  // namespace quillarene
