// The library page's rules without a screen: what counts as a game, what a search finds,
// which items the hero rotates over and which sections a build shows.
#include <gtest/gtest.h>

#include <QHash>

#include "features/library/library_rows.h"
#include "features/library/library_view.h"

namespace quillarene {
namespace {

// The defaults give a plain app without a Steam id, so a test names only what makes its item
// special.
LaunchItem item(const QString& id, const QString& name, std::optional<qint64> steam = {},
                const QString& kind = QStringLiteral("app")) {
    LaunchItem i;
    i.id = id;
    i.name = name;
    i.steamAppId = steam;
    i.kind = kind;
    return i;
}

struct Catalogue {
    QHash<QString, LibraryInfo> byId;
    // The returned function holds a pointer to this object, so the Catalogue must outlive it. It
    // looks into byId at each call and therefore sees entries added later.
    InfoLookup lookup() const {
        return [this](const LaunchItem& i) -> std::optional<LibraryInfo> {
            auto it = byId.find(i.id);
            // No entry and an empty entry are different answers: an item with an empty LibraryInfo
            // is still catalogued.
            if (it == byId.end()) return std::nullopt;
            return it.value();
        };
    }
};

TEST(LibraryView, GamesAreSteamItemsGameKindsOrCatalogued) {
    struct Case {
        LaunchItem item;
        bool catalogued;
        bool game;
    };
    // One sign is enough: a Steam id, the exact kind, or a catalogue entry. Item d has an entry
    // without any content and still counts as a game.
    const Case cases[] = {
        {item("a", "A", 570), false, true},
        {item("b", "B", {}, "game"), false, true},
        {item("c", "C", {}, "Game"), false, false},  // exactly "game"
        {item("d", "D"), true, true},
        {item("e", "E"), false, false},
    };
    for (const Case& c : cases) {
        const std::optional<LibraryInfo> info =
            c.catalogued ? std::optional<LibraryInfo>(LibraryInfo{}) : std::nullopt;
        EXPECT_EQ(libraryIsGame(c.item, info), c.game) << c.item.id.toStdString();
    }
}

TEST(LibraryView, SearchFindsNamesGenresAndTitlesInAnyCaseAndLetterForm) {
    LibraryInfo info;
    info.title = QStringLiteral("The Witcher");
    info.genres = {QStringLiteral("Role-Playing"), QStringLiteral("نقش‌آفرینی")};
    const LaunchItem w = item("w", QStringLiteral("witcher3.exe"));
    struct Case {
        const char* query;
        bool found;
    };
    // Blanks alone act like an empty query and find everything. "PLAYING" matches in the middle of
    // a genre, and the Persian query matches although it lacks the zero-width non-joiner that the
    // genre contains.
    const Case cases[] = {
        {"", true},          {"   ", true},         {"WITCHER3", true}, {"PLAYING", true},
        {"نقشآفرینی", true}, {"the witcher", true}, {"racing", false},
    };
    for (const Case& c : cases) {
        // The list holds a single item, so nothingFound says directly whether the query matched
        // it.
        const LibraryLists lists =
            libraryLists({w}, {}, QString::fromUtf8(c.query), LibraryFilter::All,
                         [&](const LaunchItem&) { return info; });
        EXPECT_EQ(!lists.nothingFound, c.found) << c.query;
    }
    // Without a catalogue entry only the name counts.
    EXPECT_FALSE(libraryMatches(w, std::nullopt, QStringLiteral("playing")));
}

TEST(LibraryView, TheHeroRotatesOverScreenshotsThenSteamThenTheFirstThree) {
    const QList<LaunchItem> plain = {item("1", "One"), item("2", "Two"), item("3", "Three"),
                                     item("4", "Four")};
    Catalogue none;
    // With neither screenshots nor Steam ids to go by, the hero takes the first three of the four
    // items.
    EXPECT_EQ(libraryHeroItems(plain, none.lookup()).size(), 3);

    QList<LaunchItem> steam = plain;
    steam << item("s1", "S1", 10) << item("s2", "S2", 20);
    const QList<LaunchItem> bySteam = libraryHeroItems(steam, none.lookup());
    // The groups are not mixed: once a Steam item exists, the four plain ones drop out instead of
    // filling free places.
    ASSERT_EQ(bySteam.size(), 2);
    EXPECT_EQ(bySteam[0].id, "s1");
    EXPECT_EQ(bySteam[1].id, "s2");

    Catalogue shots;
    LibraryInfo withShot;
    withShot.screenshots = {QStringLiteral("/s.jpg")};
    shots.byId.insert("3", withShot);
    shots.byId.insert("2", LibraryInfo{});  // no screenshots: does not count
    const QList<LaunchItem> byShots = libraryHeroItems(steam, shots.lookup());
    // Item 3 has no Steam id, yet its screenshot puts it ahead of both Steam items, which now drop
    // out as well.
    ASSERT_EQ(byShots.size(), 1);
    EXPECT_EQ(byShots[0].id, "3");

    QList<LaunchItem> many;
    for (int i = 0; i < 10; ++i) many << item(QString::number(i), "G", i + 1);
    // Ten items qualify through their Steam ids, and the rotation stops at six.
    EXPECT_EQ(libraryHeroItems(many, none.lookup()).size(), 6);
    EXPECT_TRUE(libraryHeroItems({}, none.lookup()).isEmpty());
}

TEST(LibraryView, SectionsFollowTheFilterAndTheSearch) {
    const QList<LaunchItem> all = {item("g1", "Dota", 570), item("a1", "Chrome"),
                                   item("g2", "Chess", {}, "game")};
    // The recent item is Chess, which is also among the games, so the first case expects it in
    // both sections.
    const QList<LaunchItem> recent = {all[2]};
    struct Case {
        const char* search;
        LibraryFilter filter;
        int recent, games, apps;
        bool nothing;
    };
    // "ch" matches Chrome and Chess, one app and one game. In the "dota" row the item exists but
    // the Apps filter removes it, and nothingFound must be true because it describes what is left
    // after both steps.
    const Case cases[] = {
        {"", LibraryFilter::All, 1, 2, 1, false},
        {"ch", LibraryFilter::All, 0, 1, 1, false},  // searching: no recent section
        {"", LibraryFilter::Games, 0, 2, 0, false},  // a filter: no recent section
        {"", LibraryFilter::Apps, 0, 0, 1, false},
        {"dota", LibraryFilter::Apps, 0, 0, 0, true},
        {"zzz", LibraryFilter::All, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        const LibraryLists l = libraryLists(all, recent, QString::fromUtf8(c.search), c.filter, {});
        EXPECT_EQ(l.recent.size(), c.recent) << c.search << int(c.filter);
        EXPECT_EQ(l.games.size(), c.games) << c.search << int(c.filter);
        EXPECT_EQ(l.apps.size(), c.apps) << c.search << int(c.filter);
        EXPECT_EQ(l.nothingFound, c.nothing) << c.search << int(c.filter);
    }
    // The order is always that of the launch list.
    const LibraryLists l = libraryLists(all, recent, {}, LibraryFilter::All, {});
    // Sorting by name would put Chess before Dota, so this order shows that the lists keep the
    // sequence they were given.
    EXPECT_EQ(l.games[0].id, "g1");
    EXPECT_EQ(l.games[1].id, "g2");
}

TEST(LibraryView, CardAndHeroLinesJoinWhatExists) {
    LibraryInfo info;
    EXPECT_EQ(libraryCardMeta(info), "");
    EXPECT_EQ(libraryCardMeta(std::nullopt), "");
    info.genres = {QStringLiteral("Action"), QStringLiteral("RPG")};
    // The card names just the first genre, and with no year yet there is no separator either.
    EXPECT_EQ(libraryCardMeta(info), "Action");
    info.releaseYear = 2015;
    EXPECT_EQ(libraryCardMeta(info), QStringLiteral("Action  ·  ۲۰۱۵"));
    // The hero line leaves the genres out, so the year stands alone until a developer is known.
    EXPECT_EQ(libraryHeroLine(info), QStringLiteral("۲۰۱۵"));
    info.developer = QStringLiteral("CD Projekt Red");
    EXPECT_EQ(libraryHeroLine(info), QStringLiteral("۲۰۱۵  ·  CD Projekt Red"));
}

TEST(LibraryRowsModel, ChangedRowsAreUpdatedInPlaceAndOnlyTheLengthDifferenceMoves) {
    LibraryRows rows;
    using Row = LibraryRows::Row;
    const Row a{"section", "A", "apps", "۲", {}};
    // Rows b and c differ only in the id inside their card record. They have no keys, so the
    // record alone has to tell them apart.
    const Row b{"cards", "A", {}, {}, {QVariantMap{{"id", "1"}}}};
    const Row c{"cards", "A", {}, {}, {QVariantMap{{"id", "2"}}}};
    rows.setRows({a, b});
    EXPECT_EQ(rows.rowCount(), 2);
    int removed = 0, inserted = 0, changed = 0;
    // The model reports inclusive row numbers, so a range holds last − first + 1 rows. The totals
    // add up over the whole test and are not reset between steps.
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
    QObject::connect(
        &rows, &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QObject::connect(&rows, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         changed += last.row() - first.row() + 1;
                     });
    rows.setRows({a, c});
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(inserted, 0);
    rows.setRows({a, c});  // the same: nothing happens
    EXPECT_EQ(changed, 1);
    // The first two rows match the old ones, so growing from two rows to four inserts two and
    // reports no change.
    rows.setRows({a, c, b, b});
    EXPECT_EQ(inserted, 2);
    // Going from four rows to one removes three, and row 0 turns from a into c. That adds one
    // change to the earlier one, so changed becomes 2.
    rows.setRows({c});
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(rows.rowCount(), 1);
    // Growing and changing in one call: row 0 turns back into a while one row is added, and the
    // roles must give the new contents for both.
    rows.setRows({a, c});
    EXPECT_EQ(rows.data(rows.index(0), LibraryRows::KindRole).toString(), "section");
    EXPECT_EQ(rows.data(rows.index(1), LibraryRows::CardsRole).toList().size(), 1);
}

TEST(LibraryRowsModel, RowsBetweenChangedRunsStaySilent) {
    LibraryRows rows;
    using Row = LibraryRows::Row;
    auto cards = [](const QString& key) {
        // The last field holds the row's keys, here the same text as the card's id.
        return Row{"cards", "A", {}, {}, {QVariantMap{{"id", key}}}, {key}};
    };
    rows.setRows({cards("1"), cards("2"), cards("3"), cards("4"), cards("5")});
    QList<QPair<int, int>> runs;
    QObject::connect(&rows, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         runs << qMakePair(first.row(), last.row());
                     });
    int counts = 0;
    QObject::connect(&rows, &LibraryRows::countChanged, [&] { ++counts; });
    rows.setRows({cards("1"), cards("x"), cards("y"), cards("4"), cards("z")});
    // Rows 1 and 2 differ and form one run, row 3 is equal, and row 4 differs again. A single
    // signal from 1 to 4 would make a view refresh row 3 for nothing.
    EXPECT_EQ(runs, (QList<QPair<int, int>>{{1, 2}, {4, 4}}));
    EXPECT_EQ(counts, 0);  // as many rows as before
    // Rows with the same keys are the same rows, whatever their records say.
    runs.clear();
    Row same = cards("1");
    // Only the record changes here, not the key. With keys present they decide equality, unlike
    // the rows without keys in the test above.
    same.cards = {QVariantMap{{"id", "other"}}};
    rows.setRows({same, cards("x"), cards("y"), cards("4"), cards("z")});
    EXPECT_TRUE(runs.isEmpty());
}

TEST(LibraryView, PreparedEntriesFindWhatTheItemsFind) {
    LibraryInfo info;
    info.title = QStringLiteral("The Witcher");
    info.genres = {QStringLiteral("نقش‌آفرینی")};
    const QList<LibraryEntry> entries = {
        libraryEntry(item("w", QStringLiteral("witcher3.exe")), info),
        libraryEntry(item("k", QStringLiteral("كتاب ۲")), std::nullopt),
        libraryEntry(item("s", QStringLiteral("Steam"), 570), std::nullopt),
    };
    struct Case {
        const char* query;
        LibraryFilter filter;
        // The picks are positions in the list of entries, not items, so {0, 2} means the first and
        // the third entry.
        QList<int> games, apps;
    };
    // "E" finds entry 0 and Steam in any case. "WITCHER" under Apps finds nothing, because its
    // only match counts as a game through its catalogue entry.
    const Case cases[] = {
        {"", LibraryFilter::All, {0, 2}, {1}},    {"نقشآفرینی", LibraryFilter::All, {0}, {}},
        {"کتاب 2", LibraryFilter::All, {}, {1}},  // Arabic kaf and a Persian digit
        {"WITCHER", LibraryFilter::Apps, {}, {}}, {"E", LibraryFilter::Games, {0, 2}, {}},
    };
    for (const Case& c : cases) {
        const LibraryPicks picks = libraryPicks(entries, QString::fromUtf8(c.query), c.filter);
        EXPECT_EQ(picks.games, c.games) << c.query;
        EXPECT_EQ(picks.apps, c.apps) << c.query;
        EXPECT_EQ(picks.nothingFound, c.games.isEmpty() && c.apps.isEmpty()) << c.query;
        // The recent section needs the All filter and an empty query; !*c.query is true when the
        // first character is already the terminator.
        EXPECT_EQ(picks.showRecent, c.filter == LibraryFilter::All && !*c.query) << c.query;
    }
}

}  // namespace
}  // namespace quillarene
