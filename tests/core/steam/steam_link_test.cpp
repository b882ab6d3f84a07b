#include "core/steam/steam_link.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quillarene {
namespace {

SteamStatus status(bool installed, bool running, bool signedIn,
                   std::optional<QString> account = std::nullopt) {
    return SteamStatus{installed, running, signedIn, std::move(account), false};
}

TEST(SteamLink, TheFirstRuleThatAppliesPicksTheState) {
    const std::optional<QString> none;
    const QString kim = QStringLiteral("kim");
    struct Row {
        const char* name;
        std::optional<int> percent;
        std::optional<bool> online;
        SteamStatus status;
        int updating;
        SteamLink link;
    };
    const Row rows[] = {
        {"no Steam",
         42,
         false,
         SteamStatus::none(),
         3,
         {SteamLinkState::notInstalled, none, 0, std::nullopt}},
        // Flags that cannot come together still give the first rule.
        {"not installed but running",
         42,
         true,
         status(false, true, true, kim),
         2,
         {SteamLinkState::notInstalled, none, 0, std::nullopt}},
        {"switched off",
         42,
         false,
         status(true, false, false),
         2,
         {SteamLinkState::stopped, none, 0, std::nullopt}},
        {"nobody signed in",
         42,
         false,
         status(true, true, false),
         2,
         {SteamLinkState::signedOut, none, 0, std::nullopt}},
        {"offline",
         42,
         false,
         status(true, true, true, kim),
         2,
         {SteamLinkState::noInternet, kim, 0, std::nullopt}},
        // An internet check still running is not offline.
        {"check running, nothing updating",
         std::nullopt,
         std::nullopt,
         status(true, true, true, kim),
         0,
         {SteamLinkState::ready, kim, 0, std::nullopt}},
        {"online, nothing updating",
         17,
         true,
         status(true, true, true, kim),
         0,
         {SteamLinkState::ready, kim, 0, std::nullopt}},
        {"negative count",
         17,
         true,
         status(true, true, true),
         -1,
         {SteamLinkState::ready, none, 0, std::nullopt}},
        {"two updating",
         42,
         true,
         status(true, true, true, kim),
         2,
         {SteamLinkState::downloading, kim, 2, 42}},
        {"updating without a percent",
         std::nullopt,
         std::nullopt,
         status(true, true, true),
         1,
         {SteamLinkState::downloading, none, 1, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(steamLinkOf(row.percent, row.online, row.status, row.updating), row.link);
    }
}

TEST(SteamLink, LabelsGiveTitleAndDetailPerState) {
    const std::optional<QString> none;
    const QString kim = QStringLiteral("kim");
    struct Row {
        SteamLink link;
        QString title;
        std::optional<QString> detail;
    };
    const Row rows[] = {
        {{SteamLinkState::checking, kim, 0, std::nullopt}, "بررسی Steam…", none},
        {{SteamLinkState::notInstalled, kim, 0, std::nullopt}, "Steam نصب نیست", none},
        {{SteamLinkState::stopped, kim, 0, std::nullopt}, "Steam خاموش است", none},
        {{SteamLinkState::signedOut, kim, 0, std::nullopt}, "Steam: حسابی وارد نشده", none},
        {{SteamLinkState::noInternet, kim, 0, std::nullopt}, "Steam: اتصال به شبکه قطع است", kim},
        {{SteamLinkState::noInternet, none, 0, std::nullopt}, "Steam: اتصال به شبکه قطع است", none},
        {{SteamLinkState::ready, kim, 0, std::nullopt}, "Steam متصل", kim},
        {{SteamLinkState::downloading, kim, 2, 42}, "Steam: دانلود ۴۲٪", "۲ بازی"},
        {{SteamLinkState::downloading, kim, 12, 100}, "Steam: دانلود ۱۰۰٪", "۱۲ بازی"},
        // One game names the account, not a count.
        {{SteamLinkState::downloading, kim, 1, 7}, "Steam: دانلود ۷٪", kim},
        {{SteamLinkState::downloading, none, 1, std::nullopt}, "Steam: در حال دانلود", none},
        {{SteamLinkState::downloading, kim, 3, std::nullopt}, "Steam: در حال دانلود", "۳ بازی"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        const auto [detail, title] = row.link.labels();
        EXPECT_EQ(title, row.title);
        EXPECT_EQ(detail, row.detail);
        // What QML reads: the detail is empty when there is none.
        EXPECT_EQ(row.link.title(), row.title);
        EXPECT_EQ(row.link.detailText(), row.detail.value_or(QString()));
    }
    // The percent sign is the Persian one.
    EXPECT_TRUE(
        SteamLink({SteamLinkState::downloading, none, 1, 5}).title().endsWith(QChar(0x066A)));
}

TEST(SteamLink, TheNotifierTellsOnlyOfRealChanges) {
    SteamLinkNotifier notifier;
    EXPECT_EQ(notifier.value(), SteamLink{});  // checking, no account, 0, no percent
    EXPECT_EQ(notifier.value().state, SteamLinkState::checking);
    QSignalSpy changed(&notifier, &SteamLinkNotifier::changed);
    notifier.set(SteamLink{});
    EXPECT_EQ(changed.count(), 0);

    const SteamLink two{SteamLinkState::downloading, QStringLiteral("kim"), 2, 42};
    notifier.set(two);
    notifier.set(two);
    EXPECT_EQ(changed.count(), 1);
    // Each of the four fields counts.
    SteamLink other = two;
    other.account = QStringLiteral("lee");
    notifier.set(other);
    other.updating = 3;
    notifier.set(other);
    other.percent.reset();
    notifier.set(other);
    other.state = SteamLinkState::ready;
    notifier.set(other);
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(notifier.value(), other);
}

}  // namespace
}  // namespace quillarene
