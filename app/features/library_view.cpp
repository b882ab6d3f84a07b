/*
 * Builds the library page's content from the launch items and their catalogue entries.
 * libraryLists looks up each item's entry, tests it against the folded search and the filter, and
 * sorts it into games or apps, while the hero's items and the text lines are worked out
 * separately. Every result is computed afresh from the arguments.
 */
#include "features/library_view.h"

#include "base/digits.h"
#include "base/search_fold.h"

namespace quillarene {
namespace {

constexpr int kRecentShown = 8;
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

// The lists are a ranking: screenshots win over Steam ids, and plain items serve only when both
// lists are empty. Each stops growing at kHeroMost, so the earliest items in the given order are
// taken.
QList<LaunchItem> libraryHeroItems(const QList<LaunchItem>& items, const InfoLookup& info) {
    QList<LaunchItem> withShots;
    QList<LaunchItem> withSteam;
    for (const LaunchItem& item : items) {
        const std::optional<LibraryInfo> i = info ? info(item) : std::nullopt;
        if (i && !i->screenshots.isEmpty() && withShots.size() < kHeroMost) withShots << item;
        if (item.steamAppId && withSteam.size() < kHeroMost) withSteam << item;
    }
    if (!withShots.isEmpty()) return withShots;
    if (!withSteam.isEmpty()) return withSteam;
    return items.mid(0, kHeroPlain);
}

LibraryLists libraryLists(const QList<LaunchItem>& items, const QList<LaunchItem>& recentItems,
                          const QString& search, LibraryFilter filter, const InfoLookup& info) {
    LibraryLists out;
    // Folded once before the loop, since libraryMatches expects a folded query. A search that
    // folds to nothing counts as no search.
    const QString q = searchFold(search);
    out.searching = !q.isEmpty();
    int found = 0;
    for (const LaunchItem& item : items) {
        // The entry is fetched once per item and serves both the match and the game test.
        const std::optional<LibraryInfo> i = info ? info(item) : std::nullopt;
        if (!libraryMatches(item, i, q)) continue;
        const bool game = libraryIsGame(item, i);
        if (filter == LibraryFilter::games && !game) continue;
        if (filter == LibraryFilter::apps && game) continue;
        // Counts only what passed both the search and the filter, so nothingFound speaks of the
        // visible lists and not of the whole library.
        ++found;
        (game ? out.games : out.apps) << item;
    }
    out.nothingFound = found == 0;
    // Recent items would bypass the search and the filter, so they appear only when neither is in
    // use.
    if (!out.searching && filter == LibraryFilter::all)
        out.recent = recentItems.mid(0, kRecentShown);
    return out;
}

QString libraryCardMeta(const std::optional<LibraryInfo>& info) {
    if (!info) return {};
    QStringList parts;
    if (!info->genres.isEmpty()) parts << info->genres.first();
    if (info->releaseYear) parts << faDigits(*info->releaseYear);
    return parts.join(kJoin);
}

// An empty developer name is skipped like a missing one, so the line never ends in a bare
// separator.
QString libraryHeroLine(const std::optional<LibraryInfo>& info) {
    if (!info) return {};
    QStringList parts;
    if (info->releaseYear) parts << faDigits(*info->releaseYear);
    if (info->developer && !info->developer->isEmpty()) parts << *info->developer;
    return parts.join(kJoin);
}

}  // namespace quillarene
