/*
 * Checks how TopupStatus is read from JSON, written back and sorted into pending or finished
 * stages. Most rows start from base(), an object that reads successfully, and change or add one
 * member through with(), so a failure points at a single rule. A bad required member makes the
 * whole reading fail, while a bad optional one is dropped, emptied or cut and the rest survives.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "lan/topup.h"

namespace quillarene {
namespace {

// Holds just the four required members; the optional ones are added by the tests.
QJsonObject base() {
    return QJsonObject{
        {"id", "t-1"}, {"stage", "waiting-payment"}, {"amount", 50000}, {"via", "online"}};
}

// Takes the object by value, so the caller's stays as it was. Inserting an existing key replaces
// its value, which is how a required member is made invalid.
QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& v) {
    o.insert(key, v);
    return o;
}

TEST(TopupStatus, RequiredMembers) {
    struct Case {
        QString key;
        QJsonValue value;
        bool read;
    };
    // Limits are inclusive: amount runs from 0 to 2000000 and id from 1 to 60 characters. Kinds
    // are not converted, so the text "5" is no amount and the number 5 is no id.
    const Case cases[] = {
        {"amount", 2000000, true},
        {"amount", 2000001, false},
        {"amount", -1, false},
        {"amount", "5", false},
        {"amount", 0, true},
        {"id", QString(60, u'x'), true},
        {"id", QString(61, u'x'), false},
        {"id", "", false},
        {"id", 5, false},
        {"stage", "paid", false},
        {"stage", "confirming", true},
        {"via", "bank", false},
        {"via", "card", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TopupStatus::fromJson(with(base(), c.key, c.value)).has_value(), c.read)
            << c.key.toStdString();
    EXPECT_FALSE(TopupStatus::fromJson(QJsonValue("x")));
    // Fractions are cut off, not rounded: 1500.9 reads as 1500.
    EXPECT_EQ(TopupStatus::fromJson(with(base(), "amount", 1500.9))->amount, 1500);
}

TEST(TopupStatus, OptionalMembersNeverFailTheReading) {
    struct Case {
        QString key;
        QJsonValue value;
        std::function<bool(const TopupStatus&)> check;
    };
    // The prefix has 20 characters, so this is exactly 600, the longest url kept. One more
    // character and the url is dropped rather than shortened, since a cut link would lead
    // elsewhere.
    const QString longUrl = "https://pay.example/" + QString(580, u'a');
    // Display texts are cut instead: a label of 210 characters keeps 200, and the card's "h" of 70
    // keeps 60. Numbers lose their fraction towards zero, so exp -3.5 becomes -3. An ex outside 1
    // to 2001000 is dropped. A card needs exactly 16 ASCII digits in "n"; spaces, a trailing
    // newline or Persian digits drop the whole card, while a wrong "b" only empties that field.
    const Case cases[] = {
        {"url", "https://pay.example/x?id=1",
         [](auto& s) { return s.url == "https://pay.example/x?id=1"; }},
        {"url", "http://pay.example/x", [](auto& s) { return !s.url; }},
        {"url", longUrl.left(600), [](auto& s) { return s.url.has_value(); }},
        {"url", longUrl + "b", [](auto& s) { return !s.url; }},
        {"url", 5, [](auto& s) { return !s.url; }},
        {"url", "https:", [](auto& s) { return !s.url; }},
        {"label", QString(210, u'l'), [](auto& s) { return s.label == QString(200, u'l'); }},
        {"label", 3, [](auto& s) { return s.label.isEmpty(); }},
        {"ex", 0, [](auto& s) { return !s.ex; }},
        {"ex", 2001000, [](auto& s) { return s.ex == 2001000; }},
        {"ex", 2001001, [](auto& s) { return !s.ex; }},
        {"ex", 50123.7, [](auto& s) { return s.ex == 50123; }},
        {"exp", -3.5, [](auto& s) { return s.exp == -3; }},
        {"exp", "x", [](auto& s) { return !s.exp; }},
        {"card", QJsonObject{{"n", "603799991234567"}}, [](auto& s) { return !s.card; }},
        {"card", QJsonObject{{"n", "6037 9999 1234 5678"}}, [](auto& s) { return !s.card; }},
        {"card", QJsonObject{{"n", "6037999912345678 "}}, [](auto& s) { return !s.card; }},
        {"card", QJsonObject{{"n", "6037999912345678\n"}}, [](auto& s) { return !s.card; }},
        {"card", QJsonObject{{"n", QString::fromUtf8("۶۰۳۷۹۹۹۹۱۲۳۴۵۶۷۸")}},
         [](auto& s) { return !s.card; }},
        {"card", QJsonObject{{"n", "6037999912345678"}, {"h", QString(70, u'h')}, {"b", 5}},
         [](auto& s) { return s.card && s.card->h == QString(60, u'h') && s.card->b.isEmpty(); }},
    };
    for (const Case& c : cases) {
        const auto s = TopupStatus::fromJson(with(base(), c.key, c.value));
        // Fatal on purpose of the next step: check dereferences the status, which must exist.
        ASSERT_TRUE(s) << c.key.toStdString();
        EXPECT_TRUE(c.check(*s)) << c.key.toStdString() << " "
                                 << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
    }
}

TEST(TopupStatus, WriterAndStageTests) {
    const auto plain = TopupStatus::fromJson(base());
    ASSERT_TRUE(plain);
    // An empty label is still written, whereas absent url, exp, ex and card leave no member
    // behind.
    EXPECT_EQ(plain->toOrderedJson().toCompactJson(),
              R"({"id":"t-1","stage":"waiting-payment","amount":50000,"via":"online","label":""})");
    QJsonObject full = base();
    full.insert("url", "https://p.example/1");
    full.insert("exp", 99);
    full.insert("ex", 50017);
    full.insert("label", "L");
    full.insert("card", QJsonObject{{"n", "6037999912345678"}, {"b", "Melli"}});
    const auto s = TopupStatus::fromJson(full);
    ASSERT_TRUE(s);
    // The order is the writer's own, not that of insertion above. Inside card the empty "h" is
    // left out, unlike an empty label.
    EXPECT_EQ(s->toOrderedJson().toCompactJson(),
              R"({"id":"t-1","stage":"waiting-payment","amount":50000,"via":"online",)"
              R"("url":"https://p.example/1","label":"L","exp":99,"ex":50017,)"
              R"("card":{"n":"6037999912345678","b":"Melli"}})");
    // Reading back what was written must give an equal status, so a new field has to be covered by
    // reader, writer and equality alike.
    EXPECT_EQ(TopupStatus::fromJson(s->toJson()), s);

    const std::pair<const char*, bool> pending[] = {
        {"waiting-cashier", true}, {"waiting-payment", true}, {"waiting-transfer", true},
        {"confirming", true},      {"done", false},           {"rejected", false},
        {"failed", false},         {"expired", false},        {"cancelled", false}};
    for (const auto& [stage, isPending] : pending) {
        // The stage is set directly on a copy, so this tests the two predicates without the
        // reader. For all nine stages exactly one of them holds.
        TopupStatus t = *plain;
        t.stage = stage;
        EXPECT_EQ(t.isPending(), isPending) << stage;
        EXPECT_EQ(t.isTerminal(), !isPending) << stage;
    }
}

}  // namespace
}  // namespace quillarene
