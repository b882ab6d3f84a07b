/*
 * Feeds small JSON objects to WeatherInfo::fromJson and checks what comes back: a bad required
 * member refuses the whole object, while a bad optional one is dropped or clamped and the rest
 * still loads. Later tests write the result out again, judge its age against a given time, and
 * turn its code, day flag and temperature into a kind, a condition text and a tagline. The tests
 * share nothing but constant input, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QJsonObject>

#include "lan/texts.h"
#include "lan/weather.h"

namespace quillarene {
namespace {

const qint64 kAt = 1'740'830'400'000;  // 2025-03-01 12:00 UTC

QJsonObject base() { return QJsonObject{{"t", 20}, {"c", 0}, {"at", kAt}}; }
QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& v) {
    o.insert(key, v);
    return o;
}

TEST(WeatherInfo, RequiredMembersAndRanges) {
    struct Case {
        QString key;
        QJsonValue value;
        bool read;
    };
    // Both ends of t count, so 80 and -80 load and 80.5 does not. A code of 99.9 loads although
    // rounding would give 100, which is refused. Numbers written as strings are not converted.
    const Case cases[] = {
        {"t", 80, true},   {"t", -80, true},     {"t", 80.5, false}, {"t", "20", false},
        {"c", 99, true},   {"c", 100, false},    {"c", -1, false},   {"c", 99.9, true},
        {"c", "1", false}, {"at", "now", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeatherInfo::fromJson(with(base(), c.key, c.value)).has_value(), c.read)
            << c.key.toStdString() << " " << c.value.toDouble();
    QJsonObject noAt = base();
    noAt.remove("at");
    EXPECT_FALSE(WeatherInfo::fromJson(noAt));
    EXPECT_FALSE(WeatherInfo::fromJson(QJsonValue(5)));
    EXPECT_EQ(WeatherInfo::fromJson(with(base(), "c", 61.9))->kind(), WxKind::rain);

    bool rangeError = false;
    // 8.64e15 ms is 100,000,000 days, the furthest a JavaScript date reaches, and is still
    // accepted. The flag is left true by the first call, so fromJson has to clear it itself in the
    // second.
    EXPECT_FALSE(WeatherInfo::fromJson(with(base(), "at", 8.7e15), &rangeError));
    EXPECT_TRUE(rangeError);
    EXPECT_TRUE(WeatherInfo::fromJson(with(base(), "at", 8.64e15), &rangeError));
    EXPECT_FALSE(rangeError);
}

TEST(WeatherInfo, OptionalMembersClampOrDrop) {
    struct Case {
        QString key;
        QJsonValue value;
        std::function<bool(const WeatherInfo&)> check;
    };
    // p is held to 0 to 500 and w to at most 400, but f, h and sr are dropped when out of range:
    // 1440 is one past the day's last minute, 1439. An h of 100.7 is dropped instead of being cut
    // to 100, so the range is checked before the fraction goes. The number 0 leaves d true because
    // it is not a JSON false.
    const Case cases[] = {
        {"f", 91, [](auto& w) { return !w.f; }},
        {"f", -90, [](auto& w) { return w.f == -90; }},
        {"p", -2, [](auto& w) { return w.p == 0; }},
        {"p", 600, [](auto& w) { return w.p == 500; }},
        {"w", 500, [](auto& w) { return w.w == 400; }},
        {"w", "x", [](auto& w) { return w.w == 0; }},
        {"h", 100.7, [](auto& w) { return !w.h; }},
        {"h", 55.5, [](auto& w) { return w.h == 55; }},
        {"h", -1, [](auto& w) { return !w.h; }},
        {"sr", 1440, [](auto& w) { return !w.sr; }},
        {"sr", 1439.9, [](auto& w) { return w.sr == 1439; }},
        {"ss", 0, [](auto& w) { return w.ss == 0; }},
        {"d", false, [](auto& w) { return !w.d; }},
        {"d", 0, [](auto& w) { return w.d; }},
        {"city", "  " + QString(50, u'c') + " ",
         [](auto& w) { return w.city == QString(40, u'c'); }},
        {"city", 5, [](auto& w) { return w.city.isEmpty(); }},
    };
    for (const Case& c : cases) {
        const auto w = WeatherInfo::fromJson(with(base(), c.key, c.value));
        ASSERT_TRUE(w) << c.key.toStdString();
        EXPECT_TRUE(c.check(*w)) << c.key.toStdString();
    }
}

TEST(WeatherInfo, WriterAndFreshness) {
    const auto w = WeatherInfo::fromJson(base());
    ASSERT_TRUE(w);
    // Exact text can be compared because the writer fixes the member order; a QJsonObject sorts
    // its keys and would put "at" first. Absent f, h, sr, ss and city are left out, while d, p and
    // w appear with their defaults.
    EXPECT_EQ(w->toOrderedJson().toCompactJson(),
              R"({"t":20,"c":0,"d":true,"p":0,"w":0,"at":1740830400000})");
    QJsonObject full = base();
    full.insert("t", 21.5);
    full.insert("f", 19.25);
    full.insert("h", 40);
    full.insert("sr", 400);
    full.insert("ss", 1100);
    full.insert("city", "Tehran");
    const auto fw = WeatherInfo::fromJson(full);
    EXPECT_EQ(fw->toOrderedJson().toCompactJson(),
              R"({"t":21.5,"f":19.25,"c":0,"d":true,"p":0,"w":0,"h":40,"sr":400,"ss":1100,)"
              R"("city":"Tehran","at":1740830400000})");
    EXPECT_EQ(WeatherInfo::fromJson(fw->toJson()), fw);

    const QDateTime at = QDateTime::fromMSecsSinceEpoch(kAt, Qt::UTC);
    // The window is three hours on both sides, ends included: 10800 seconds pass and 10801 do not.
    // A negative offset means the reading is stamped later than the time asked about.
    EXPECT_FALSE(w->isFresh(at.addSecs(3 * 3600 + 1)));
    EXPECT_TRUE(w->isFresh(at.addSecs(3 * 3600)));
    EXPECT_TRUE(w->isFresh(at.addSecs(-2 * 3600)));
    EXPECT_FALSE(w->isFresh(at.addSecs(-3 * 3600 - 1)));
}

TEST(WeatherInfo, KindOfEveryCode) {
    // The order of the checks matters: 65 must leave as heavy rain before the 61 to 66 range can
    // claim it. Codes that match nothing, such as 3 or 60, end as cloudy.
    auto expectedKind = [](int c) {
        if (c <= 1) return WxKind::clear;
        if (c == 2) return WxKind::partly;
        if (c == 45 || c == 48) return WxKind::fog;
        if (c >= 51 && c <= 57) return WxKind::drizzle;
        if (c == 65 || c == 67 || c == 82) return WxKind::heavyRain;
        if ((c >= 61 && c <= 66) || c == 80 || c == 81) return WxKind::rain;
        if ((c >= 71 && c <= 77) || c == 85 || c == 86) return WxKind::snow;
        if (c >= 95) return WxKind::thunder;
        return WxKind::cloudy;
    };
    for (int c = 0; c <= 99; ++c) {
        WeatherInfo w;
        w.c = c;
        EXPECT_EQ(w.kind(), expectedKind(c)) << c;
    }
    EXPECT_EQ(int(WxKind::thunder), 8);
}

TEST(WeatherInfo, ConditionNames) {
    WeatherInfo w;
    w.c = 0;
    EXPECT_EQ(w.conditionText(), QString::fromUtf8("آفتابی"));
    w.d = false;
    EXPECT_EQ(w.conditionText(), QString::fromUtf8("آسمان صاف"));
    w.c = 45;
    EXPECT_EQ(w.conditionText(), QString::fromUtf8("مه\u200cآلود"));
    w.c = 53;
    EXPECT_EQ(w.conditionText(), QString::fromUtf8("نم\u200cنم باران"));
    w.c = 96;
    EXPECT_EQ(w.conditionText(), QString::fromUtf8("رعدوبرق"));
}

TEST(WeatherInfo, TaglinePicksGroupAndLine) {
    auto at = [](int hour) { return QDateTime(QDate(2025, 3, 1), QTime(hour, 30)); };
    struct Case {
        int c;
        bool day;
        double t;
        int hour;
        const texts::Taglines& group;
        int line;
    };
    // The line is (c + hour) % 3, as in (82 + 0) % 3 = 1 and (48 + 23) % 3 = 2. Temperature picks
    // the group on a clear day; code 1 at night keeps the night lines even at 40 degrees. 14 is
    // cool and 14.5 already pleasant, so t is not cut to a whole number first.
    const Case cases[] = {
        {2, true, 20, 13, texts::kTagCloudyDay, 0},  // (2 + 13) % 3 = 0
        {3, false, 20, 0, texts::kTagCloudyNight, 0},
        {0, true, 28, 0, texts::kTagWarm, 0},
        {0, true, 36, 1, texts::kTagHot, 1},
        {0, true, 6, 2, texts::kTagCold, 2},
        {0, true, 14, 0, texts::kTagCool, 0},
        {0, true, 14.5, 0, texts::kTagPleasant, 0},
        {1, false, 40, 0, texts::kTagClearNight, 1},
        {53, true, 10, 0, texts::kTagRain, 2},  // drizzle uses the rain lines
        {82, true, 10, 0, texts::kTagHeavyRain, 1},
        {71, true, -5, 1, texts::kTagSnow, 0},
        {48, true, 5, 23, texts::kTagFog, 2},
        {99, false, 5, 23, texts::kTagThunder, 2},
    };
    for (const Case& c : cases) {
        WeatherInfo w;
        w.c = c.c;
        w.d = c.day;
        w.t = c.t;
        EXPECT_EQ(w.tagline(at(c.hour)), c.group[size_t(c.line)]) << c.c << " " << c.t;
    }
    // The rows above compare the tables with themselves, so one text is spelled out here to catch
    // a changed string.
    EXPECT_EQ(texts::kTagFog[0],
              QString::fromUtf8("هوا مه\u200cآلوده؛ بیرون کم\u200cدیده، اینجا همه\u200cچی واضحه."));
}

}  // namespace
}  // namespace quillarene
