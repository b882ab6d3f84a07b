/*
 * Checks how UpdateProgress is read from JSON, written back, compared and turned into a Persian
 * status line. Only the stage can make a reading fail in these cases; a bad percent, version or
 * message falls back to zero or to nothing. Most tests go through read(), so statusText() too is
 * checked on values the reader has already cleaned.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QJsonArray>
#include <QJsonObject>

#include "lan/update_progress.h"

namespace quillarene {
namespace {

// A function that returns a value cannot use ASSERT_TRUE, so a failed reading is recorded and a
// default object returned; dereferencing the empty optional would be undefined.
UpdateProgress read(const QJsonObject& o) {
    const auto p = UpdateProgress::fromJson(o);
    EXPECT_TRUE(p);
    return p.value_or(UpdateProgress{});
}

TEST(UpdateProgress, ReadsStageStrictly) {
    EXPECT_TRUE(UpdateProgress::fromJson(QJsonObject{{"stage", "done"}}));
    // Stage names are case-sensitive, and a missing stage is refused as well.
    EXPECT_FALSE(UpdateProgress::fromJson(QJsonObject{{"stage", "Done"}}));
    EXPECT_FALSE(UpdateProgress::fromJson(QJsonObject{{"pct", 5}}));
    EXPECT_FALSE(UpdateProgress::fromJson(QJsonValue(QJsonArray{})));
}

TEST(UpdateProgress, RoundsAndClampsPercent) {
    // Halves round up, so 2.5 gives 3 and 99.5 gives 100. The result stays within 0 to 100: -3
    // becomes 0 and 250 becomes 100. Text is not converted, so "50" counts as 0, as null does.
    const std::pair<QJsonValue, int> cases[] = {{99.5, 100}, {42.4, 42},       {-3, 0},
                                                {250, 100},  {"50", 0},        {2.5, 3},
                                                {-0.4, 0},   {QJsonValue(), 0}};
    for (const auto& [value, pct] : cases)
        EXPECT_EQ(read(QJsonObject{{"stage", "downloading"}, {"pct", value}}).pct, pct);
}

TEST(UpdateProgress, KeepsOnlyPlainVersions) {
    // A version needs three numeric parts and nothing around them, not even a trailing newline. A
    // four-digit part such as 1000 is refused. The progress itself is still read, just without a
    // version.
    const std::pair<QJsonValue, std::optional<QString>> cases[] = {
        {"1.18.2", "1.18.2"},       {"1.18", std::nullopt}, {"v1.18.2", std::nullopt},
        {"1.1000.0", std::nullopt}, {118, std::nullopt},    {"1.18.2\n", std::nullopt}};
    for (const auto& [value, version] : cases)
        EXPECT_EQ(read(QJsonObject{{"stage", "done"}, {"version", value}}).version, version);
}

TEST(UpdateProgress, TrimsAndCutsMessage) {
    EXPECT_FALSE(read(QJsonObject{{"stage", "failed"}, {"msg", "   "}}).msg);
    EXPECT_FALSE(read(QJsonObject{{"stage", "failed"}, {"msg", 5}}).msg);
    // Trimming comes before cutting. The other way round, the two leading spaces would use up part
    // of the limit and leave 38 letters instead of 40.
    EXPECT_EQ(read(QJsonObject{{"stage", "failed"}, {"msg", "  " + QString(50, u'm') + " "}}).msg,
              QString(40, u'm'));
}

TEST(UpdateProgress, WriterEqualityAndStageTests) {
    const UpdateProgress p =
        read(QJsonObject{{"stage", "downloading"}, {"pct", 10}, {"version", "2.0.1"}});
    // The absent msg is not written at all.
    EXPECT_EQ(p.toOrderedJson().toCompactJson(),
              R"({"stage":"downloading","pct":10,"version":"2.0.1"})");
    EXPECT_EQ(read(p.toJson()), p);
    UpdateProgress other = p;
    // Percent takes part in equality, so two reports of the same stage still differ when only the
    // progress has moved.
    other.pct = 11;
    EXPECT_NE(other, p);
    EXPECT_TRUE(p.isDownloading());
    EXPECT_FALSE(p.isTerminal());
    for (const char* stage : {"done", "uptodate", "failed"}) {
        UpdateProgress t;
        t.stage = stage;
        EXPECT_TRUE(t.isTerminal()) << stage;
    }
}

TEST(UpdateProgress, StatusLines) {
    // Builds the object from just the arguments given, so an omitted version or message is truly
    // absent from the JSON rather than null.
    auto line = [](const char* stage, std::optional<QString> version = {},
                   std::optional<QString> msg = {}) {
        QJsonObject o{{"stage", stage}};
        if (version) o.insert("version", *version);
        if (msg) o.insert("msg", *msg);
        return read(o).statusText();
    };
    EXPECT_EQ(line("downloading"), QString::fromUtf8("در حال دانلود"));
    // A known version is worked into the sentence; without one the line above is shorter and
    // leaves no gap.
    EXPECT_EQ(line("downloading", "1.18.2"), QString::fromUtf8("در حال دانلود نسخهٔ 1.18.2"));
    EXPECT_EQ(line("installing", "1.18.2"),
              QString::fromUtf8("در حال نصب نسخهٔ 1.18.2؛ ایجنت خودش دوباره باز می\u200cشود"));
    EXPECT_EQ(line("done"), QString::fromUtf8("نصب شد"));
    EXPECT_EQ(line("done", "1.18.2"), QString::fromUtf8("نصب شد · نسخهٔ 1.18.2"));
    EXPECT_EQ(line("uptodate"), QString::fromUtf8("ایجنت از قبل به\u200cروز است"));
    EXPECT_EQ(
        line("queued"),
        QString::fromUtf8("در صف؛ سرویس به\u200cروزرسانی تا چند دقیقهٔ دیگر شروع می\u200cکند"));
    // The reader trims "  timeout " to "timeout", which then selects its own explanation.
    EXPECT_EQ(
        line("failed", {}, "  timeout "),
        QString::fromUtf8("ناموفق: سرویس به\u200cروزرسانی جواب نداد؛ جزئیات در رویدادهای اخیر"));
    EXPECT_EQ(line("failed", {}, "install"),
              QString::fromUtf8("ناموفق: نصب\u200cکننده با خطا تمام شد"));
    // Message codes match case-sensitively. "Install" is unknown, so the line is the same bare
    // failure text as with no message, and the unknown code is not shown.
    EXPECT_EQ(line("failed", {}, "Install"), QString::fromUtf8("ناموفق"));
    EXPECT_EQ(line("failed"), QString::fromUtf8("ناموفق"));
    // Only the folder named in the text is pinned here, leaving the wording around it free to
    // change.
    EXPECT_TRUE(line("failed", {}, "no-access").contains("ProgramData\\Quillarene Agent"));
    // For these stages it is enough that some text appears.
    for (const char* stage : {"checking", "verifying", "deferred"})
        EXPECT_FALSE(line(stage).isEmpty());
}

}  // namespace
}  // namespace quillarene
