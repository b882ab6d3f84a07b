#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "features/library/library_info.h"
#include "game_share/library/launch_item.h"

namespace quillarene {

// The library's filter chips, in their order (QML reads `LibraryFilter.Games`).
namespace library_filter {
Q_NAMESPACE
QML_NAMED_ELEMENT(LibraryFilter)
enum class LibraryFilter { All, Games, Apps };
Q_ENUM_NS(LibraryFilter)
}  // namespace library_filter

using library_filter::LibraryFilter;

// How many recent items lead the page.
inline constexpr int kLibraryRecentShown = 8;

using InfoLookup = std::function<std::optional<LibraryInfo>(const LaunchItem&)>;

// A game: a Steam id, the kind "game", or a catalogue entry.
bool libraryIsGame(const LaunchItem& item, const std::optional<LibraryInfo>& info);
// The item matches a folded query (see searchFold) by its name, a genre or its catalogue
// title; an empty query matches everything.
bool libraryMatches(const LaunchItem& item, const std::optional<LibraryInfo>& info,
                    const QString& foldedQuery);
// The hero's rotation: up to 6 items with screenshots, else up to 6 with a Steam id, else the
// first 3.
QList<LaunchItem> libraryHeroItems(const QList<LaunchItem>& items, const InfoLookup& info);

// An item with what the search reads of it folded once, so a keystroke folds only the query.
struct LibraryEntry {
    LaunchItem item;
    std::optional<LibraryInfo> info;
    bool game = false;
    QString name;        // folded
    QString title;       // folded
    QStringList genres;  // folded
};
LibraryEntry libraryEntry(const LaunchItem& item, std::optional<LibraryInfo> info);
bool libraryMatches(const LibraryEntry& entry, const QString& foldedQuery);

// Which entries one build shows, as positions in the entry list.
struct LibraryPicks {
    bool searching = false;  // the folded query is not empty
    bool nothingFound = false;
    bool showRecent = false;
    QList<int> games;
    QList<int> apps;
};
LibraryPicks libraryPicks(const QList<LibraryEntry>& entries, const QString& search,
                          LibraryFilter filter);

// The page's lists for one build.
struct LibraryLists {
    bool searching = false;  // the folded query is not empty
    bool nothingFound = false;
    QList<LaunchItem> recent;
    QList<LaunchItem> games;
    QList<LaunchItem> apps;
};
LibraryLists libraryLists(const QList<LaunchItem>& items, const QList<LaunchItem>& recentItems,
                          const QString& search, LibraryFilter filter, const InfoLookup& info);

// A card's meta line: the first genre and the release year, joined by "  ·  ".
QString libraryCardMeta(const std::optional<LibraryInfo>& info);
// The hero's line: the release year and the developer.
QString libraryHeroLine(const std::optional<LibraryInfo>& info);

}  // namespace quillarene
