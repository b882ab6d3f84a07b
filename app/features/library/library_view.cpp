/*
 * Decides what the library page shows: which items count as games, which match the search and
 * filter, which rotate in the hero, and the short text lines beside them. The search works in two
 * stages: libraryEntry folds an item's texts once, then libraryPicks tests the folded query
 * against those entries and returns positions. libraryLists runs both stages in one call and turns
 * the positions back into items. The functions keep no state between calls.
 */
#include "features/library/library_view.h"

#include "base/digits.h"
#include "base/search_fold.h"

namespace quillarene {
namespace {

constexpr int kHeroMost = 6;
constexpr int kHeroPlain = 3;
const QString kJoin = QStringLiteral("  ·  ");

}  // namespace

bool libraryIsGame(const LaunchItem& item, const std::optional<LibraryInfo>& info) {
    return item.steamAppId.has_value() || item.kind == QLatin1String("game") || info.has_value();
}

bool libraryMatches(const LaunchItem& item, const std::optional<LibraryInfo>& info,
                    const QString& q) {
    if (q.isEmpty()) return true;
    if (foldedContains(item.name, q)) return true;
    if (!info) return false;
    for (const QString& genre : info->genres)
        if (foldedContains(genre, q)) return true;
    return foldedContains(info->title, q);
}

// One pass fills both candidate lists, and they are never mixed: a single item with screenshots
// gives a rotation of one, even when five others have a Steam id.
QList<LaunchItem> libraryHeroItems(const QList<LaunchItem>& items, const InfoLookup& info) {
    QList<LaunchItem> withShots;
    QList<LaunchItem> withSteam;
    for (const LaunchItem& item : items) {
        // An empty std::function throws when called, so a missing lookup counts as no entry.
        const std::optional<LibraryInfo> i = info ? info(item) : std::nullopt;
        if (i && !i->screenshots.isEmpty() && withShots.size() < kHeroMost) withShots << item;
        if (item.steamAppId && withSteam.size() < kHeroMost) withSteam << item;
    }
    if (!withShots.isEmpty()) return withShots;
    if (!withSteam.isEmpty()) return withSteam;
    return items.mid(0, kHeroPlain);
}

LibraryEntry libraryEntry(const LaunchItem& item, std::optional<LibraryInfo> info) {
    LibraryEntry e;
    e.item = item;
    e.game = libraryIsGame(item, info);
    e.name = searchFold(item.name);
    if (info) {
        e.title = searchFold(info->title);
        for (const QString& genre : info->genres) e.genres << searchFold(genre);
    }
    // Moved last, because the game flag, title and genres above still read info.
    e.info = std::move(info);
    return e;
}

// Both sides are already folded, so a plain substring test is enough here.
bool libraryMatches(const LibraryEntry& e, const QString& q) {
    if (q.isEmpty() || e.name.contains(q)) return true;
    if (!e.info) return false;
    for (const QString& genre : e.genres)
        if (genre.contains(q)) return true;
    return e.title.contains(q);
}

LibraryPicks libraryPicks(const QList<LibraryEntry>& entries, const QString& search,
                          LibraryFilter filter) {
    LibraryPicks out;
    const QString q = searchFold(search);
    out.searching = !q.isEmpty();
    // The picks are indexes into entries and hold only while that list keeps its order. A game, an
    // app and a game under All with no search give games 0 and 2, apps 1.
    for (int i = 0; i < int(entries.size()); ++i) {
        const LibraryEntry& e = entries[i];
        if (!libraryMatches(e, q)) continue;
        if (filter == LibraryFilter::Games && !e.game) continue;
        if (filter == LibraryFilter::Apps && e.game) continue;
        (e.game ? out.games : out.apps) << i;
    }
    // Judged after the filter: a search that hits only apps still reports nothing found under
    // Games. An empty library does too, even without a search.
    out.nothingFound = out.games.isEmpty() && out.apps.isEmpty();
    out.showRecent = !out.searching && filter == LibraryFilter::All;
    return out;
}

LibraryLists libraryLists(const QList<LaunchItem>& items, const QList<LaunchItem>& recentItems,
                          const QString& search, LibraryFilter filter, const InfoLookup& info) {
    QList<LibraryEntry> entries;
    entries.reserve(items.size());
    for (const LaunchItem& item : items)
        entries << libraryEntry(item, info ? info(item) : std::nullopt);
    const LibraryPicks picks = libraryPicks(entries, search, filter);
    LibraryLists out;
    out.searching = picks.searching;
    out.nothingFound = picks.nothingFound;
    for (int i : picks.games) out.games << entries[i].item;
    for (int i : picks.apps) out.apps << entries[i].item;
    // The recent items keep the caller's order and are neither searched nor filtered, which is why
    // they show only without a search and under All.
    if (picks.showRecent) out.recent = recentItems.mid(0, kLibraryRecentShown);
    return out;
}

// Parts that are missing are left out before joining, so a lone genre or year carries no
// separator.
QString libraryCardMeta(const std::optional<LibraryInfo>& info) {
    if (!info) return {};
    QStringList parts;
    if (!info->genres.isEmpty()) parts << info->genres.first();
    if (info->releaseYear) parts << faDigits(*info->releaseYear);
    return parts.join(kJoin);
}

QString libraryHeroLine(const std::optional<LibraryInfo>& info) {
    if (!info) return {};
    QStringList parts;
    if (info->releaseYear) parts << faDigits(*info->releaseYear);
    if (info->developer && !info->developer->isEmpty()) parts << *info->developer;
    return parts.join(kJoin);
}

}  // namespace quillarene
