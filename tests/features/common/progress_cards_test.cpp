/*
 * Checks what the progress cards show, without drawing anything. Most tests are tables: each row
 * builds a progress value, gives it to a new card model and compares the texts, tones and
 * fractions that the model derives from it. The formatters for sizes and remaining times are
 * tested first, since the transfer card's status line has the same forms. The last test is
 * separate and covers the choice of a port for a hub's address.
 */
#include "features/common/progress_cards.h"

#include <gtest/gtest.h>

#include "features/setup/setup_form.h"
#include "ui/cards/transfer_flow.h"

namespace quillarene {
namespace {

constexpr qint64 kKiB = 1024;
constexpr qint64 kGiB = kKiB * kKiB * kKiB;

TEST(FormatBytes, BinaryUnitsWithOneDecimalBelowAHundred) {
    // Units step by 1024 although they are labelled KB to TB: 1536 / 1024 gives 1.5 KB. Plain
    // bytes have no decimal, and from 100 of a unit upwards it is dropped.
    const std::pair<qint64, const char*> rows[] = {
        {0, "0 B"},           {1023, "1023 B"},
        {1024, "1.0 KB"},     {1536, "1.5 KB"},
        {102400, "100 KB"},   {99 * kKiB + 1000, "100.0 KB"},   // 99.98 rounds up but was below 100
        {5 * kGiB, "5.0 GB"}, {2048 * kGiB * kKiB, "2048 TB"},  // nothing above TB
    };
    for (const auto& [bytes, text] : rows) EXPECT_EQ(formatBytes(bytes), text) << bytes;
}

TEST(FormatEta, HoursMinutesOrSecondsInPersianDigits) {
    // Parts of a unit are cut off, not rounded: 59,900 ms are 59 seconds and 90,000 ms one minute.
    // Below a second the result is still 1, so a running job never shows zero. From an hour on the
    // minutes are kept even when they are 0.
    const std::pair<qint64, const char*> rows[] = {
        {400, "۱ ثانیه"},
        {0, "۱ ثانیه"},
        {59'900, "۵۹ ثانیه"},
        {60'000, "۱ دقیقه"},
        {90'000, "۱ دقیقه"},
        {(3 * 60 + 5) * 60'000, "۳ ساعت و ۵ دقیقه"},
        {3'600'000, "۱ ساعت و ۰ دقیقه"},
    };
    for (const auto& [ms, text] : rows) EXPECT_EQ(formatEta(ms), QString::fromUtf8(text)) << ms;
}

UpdateProgress update(const char* stage, int pct = 0) {
    UpdateProgress p;
    p.stage = QString::fromLatin1(stage);
    p.pct = pct;
    return p;
}

TEST(UpdateCard, ToneIconAndBarByStage) {
    struct Row {
        const char* stage;
        int pct;
        const char* tone;
        const char* icon;
        bool indeterminate;
        double bar;
        const char* percent;
    };
    // Only downloading has a percentage and a partial bar: 42 becomes 0.42. Verifying ignores its
    // 100 and stays indeterminate, and failed drops the 60 it had reached.
    const Row rows[] = {
        {"checking", 0, "accent", "system_update", true, 0, ""},
        {"queued", 0, "accent", "system_update", true, 0, ""},
        {"downloading", 42, "accent", "system_update", false, 0.42, "۴۲٪"},
        {"verifying", 100, "accent", "system_update", true, 0, ""},
        {"done", 100, "success", "check_circle", false, 1, ""},
        {"uptodate", 0, "success", "check_circle", false, 1, ""},
        {"failed", 60, "danger", "error_outline", false, 0, ""},
    };
    for (const Row& r : rows) {
        UpdateCardModel card;
        card.setProgress(QVariant::fromValue(update(r.stage, r.pct)));
        EXPECT_EQ(card.tone(), r.tone) << r.stage;
        EXPECT_EQ(card.icon(), r.icon) << r.stage;
        EXPECT_EQ(card.indeterminate(), r.indeterminate) << r.stage;
        EXPECT_DOUBLE_EQ(card.barValue(), r.bar) << r.stage;
        // There is no column for this flag; a row with an empty percent text expects false.
        EXPECT_EQ(card.showsPercent(), QString::fromUtf8(r.percent) != "") << r.stage;
        EXPECT_EQ(card.percentText(), QString::fromUtf8(r.percent)) << r.stage;
        EXPECT_EQ(card.statusText(), update(r.stage, r.pct).statusText()) << r.stage;
    }
}

// The job is the same for each value built here, so two calls with equal arguments give equal
// progress, which the test of the changed signal relies on.
CopyProgress copy(const char* stage, qint64 bytes = 0, qint64 total = 0, qint64 speed = 0) {
    CopyProgress p;
    p.job = QStringLiteral("j1");
    p.stage = QString::fromLatin1(stage);
    p.bytes = bytes;
    p.total = total;
    p.speed = speed;
    return p;
}

TEST(TransferCard, ToneAndPhaseByStage) {
    struct Row {
        const char* stage;
        const char* tone;
        int phase;
    };
    // Eight stages share five phases. Queued, waiting and checking have the same phase, and only
    // the warning tone sets waiting apart.
    const Row rows[] = {
        {"queued", "accent", FlowLane::Waiting},   {"waiting", "warning", FlowLane::Waiting},
        {"checking", "accent", FlowLane::Waiting}, {"copying", "accent", FlowLane::Active},
        {"finishing", "accent", FlowLane::Active}, {"done", "success", FlowLane::Done},
        {"failed", "danger", FlowLane::Failed},    {"cancelled", "textDim", FlowLane::Cancelled},
    };
    for (const Row& r : rows) {
        TransferCardModel card;
        card.setProgress(QVariant::fromValue(copy(r.stage)));
        EXPECT_EQ(card.tone(), r.tone) << r.stage;
        EXPECT_EQ(card.phase(), r.phase) << r.stage;
    }
}

TEST(TransferCard, StatusLineWhileCopyingCountsInIsolates) {
    // These invisible characters isolate the Latin figures as left-to-right text, so the
    // surrounding Persian cannot reorder them. They are part of the line and must be in the
    // expected strings.
    const QString lri(QChar(0x2066)), pdi(QChar(0x2069));
    struct Row {
        const char* name;
        CopyProgress progress;
        QString line;
        QString percent;
    };
    // In the first row 1536 MB are left at 10 MB/s, which is 153.6 s and shows as 2 minutes; 512
    // of 2048 MB is 25 percent. With speed 0 there is nothing to divide by, so both speed and time
    // are left out. When everything is copied, the speed stays and the time goes.
    const Row rows[] = {
        {"speed and time left", copy("copying", 512 * kKiB * kKiB, 2 * kGiB, 10 * kKiB * kKiB),
         lri + "512 MB / 2.0 GB" + pdi + " · " + lri + "10.0 MB/s" + pdi + " · " +
             QString::fromUtf8("۲ دقیقه مانده"),
         QString::fromUtf8("۲۵٪")},
        // Half a second left still shows a second.
        {"under a second", copy("copying", 1500, 2000, 1000),
         lri + "1.5 KB / 2.0 KB" + pdi + " · " + lri + "1000 B/s" + pdi + " · " +
             QString::fromUtf8("۱ ثانیه مانده"),
         QString::fromUtf8("۷۵٪")},
        {"speed 0: counts only", copy("copying", 100, 1000, 0), lri + "100 B / 1000 B" + pdi,
         QString::fromUtf8("۱۰٪")},
        {"total 0: no fraction", copy("copying", 0, 0, 0), lri + "0 B / 0 B" + pdi,
         QString::fromUtf8("۰٪")},
        {"all copied: no time left", copy("copying", 1000, 1000, 500),
         lri + "1000 B / 1000 B" + pdi + " · " + lri + "500 B/s" + pdi, QString::fromUtf8("۱۰۰٪")},
    };
    for (const Row& r : rows) {
        TransferCardModel card;
        card.setProgress(QVariant::fromValue(r.progress));
        EXPECT_EQ(card.statusLine(), r.line) << r.name;
        EXPECT_EQ(card.percentText(), r.percent) << r.name;
        // The key stays the same while the figures change, so a new count does not count as a new
        // text to fade to.
        EXPECT_EQ(card.fadeKey(), "copying") << r.name;
    }
    TransferCardModel none;
    // Five bytes of a total of 0 must give the fraction 0 and not a division by zero.
    none.setProgress(QVariant::fromValue(copy("copying", 5, 0, 0)));
    EXPECT_DOUBLE_EQ(none.fractionOrZero(), 0);  // the strip shows no progress
    EXPECT_FALSE(none.remainingSeconds());
}

TEST(TransferCard, OtherStagesShowTheStatusTextAndFadeByIt) {
    for (const char* stage :
         {"queued", "waiting", "checking", "finishing", "done", "failed", "cancelled"}) {
        TransferCardModel card;
        // Count, total and speed are all set, so the missing percentage and time come from the
        // stage and not from absent figures.
        const CopyProgress p = copy(stage, 10, 100, 5);
        card.setProgress(QVariant::fromValue(p));
        EXPECT_EQ(card.statusLine(), p.statusText()) << stage;
        EXPECT_EQ(card.fadeKey(), p.statusText()) << stage;
        EXPECT_EQ(card.percentText(), "") << stage;
        EXPECT_FALSE(card.remainingSeconds()) << stage;
    }
}

TEST(TransferCard, ASpeedChangeAloneIsANewLine) {
    TransferCardModel card;
    card.setProgress(QVariant::fromValue(copy("copying", 10, 100, 1)));
    int changes = 0;
    // Connected after the first progress, so that one is not counted. Setting an equal value must
    // then stay silent.
    QObject::connect(&card, &TransferCardModel::changed, [&] { ++changes; });
    card.setProgress(QVariant::fromValue(copy("copying", 10, 100, 1)));
    EXPECT_EQ(changes, 0);
    // Bytes, total and percentage are unchanged, so the speed has to be part of the comparison, or
    // the line would keep showing 1 B/s.
    card.setProgress(QVariant::fromValue(copy("copying", 10, 100, 2)));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(card.statusLine().contains("2 B/s"));
}

TEST(TransferCard, TitleNamesTheGame) {
    TransferCardModel card;
    card.setGameName(QStringLiteral("Dota 2"));
    EXPECT_EQ(card.title(), QString::fromUtf8("نصب بازی «Dota 2»"));
}

TEST(PairingPort, TheDiscoveredHubAtThatAddressElseTheDefault) {
    const QList<DiscoveredHub> hubs{
        {"10.0.0.5", 5000, "A"}, {"10.0.0.6", 6000, "B"}, {"10.0.0.6", 6001, "B again"}};
    EXPECT_EQ(pairingPort(hubs, "10.0.0.6"), 6000);
    EXPECT_EQ(pairingPort(hubs, "10.0.0.5"), 5000);
    EXPECT_EQ(pairingPort(hubs, "10.0.0.7"), 47321);
    EXPECT_EQ(pairingPort({}, "10.0.0.5"), 47321);
}

}  // namespace
}  // namespace quillarene
