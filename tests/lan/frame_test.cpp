/*
 * Checks the text that LAN frames are signed over, and how frames are read, written and verified.
 * JSON text goes through WireJson::parse to canonicalJson, which sorts keys and drops spaces;
 * Frame puts that form of its data into signingText, and signedWith stores a keyed hash of the
 * result in g for verify to compare. Some tests hold the format with fixed strings and digests,
 * others build the same text along two routes and demand equality. They share the constant kKey
 * but no changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

#include "base/wire_json.h"
#include "lan/frame.h"

namespace quillarene {
namespace {

// Text that does not parse gives a marker no JSON value can equal, so a wrongly refused input
// fails the comparison instead of reading an empty optional.
QString canonicalOfText(const QString& json) {
    const auto v = WireJson::parse(json);
    return v ? canonicalJson(*v) : QStringLiteral("<invalid>");
}

// The fixed digests made with this key hold for these 32 bytes alone, so another key needs new
// digests.
const QByteArray kKey =
    QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Keys compare by UTF-16 code unit, without case folding: "M" is 0x4D and "b" is 0x62, so "Mode"
// comes before "bal" and "mode" after it.
TEST(CanonicalJson, SortsKeysByCodeUnitsWithoutSpaces) {
    EXPECT_EQ(canonicalOfText(R"({"rem": 5, "mode": "active", "bal": 1, "Mode": 2})"),
              R"({"Mode":2,"bal":1,"mode":"active","rem":5})");
    EXPECT_EQ(canonicalOfText(R"({"ab":1,"a":2})"), R"({"a":2,"ab":1})");
    // The same order from a QJsonObject built in code.
    const QJsonObject built{{"rem", 5}, {"mode", "active"}, {"bal", 1}, {"Mode", 2}};
    EXPECT_EQ(canonicalJson(QJsonValue(built)), R"({"Mode":2,"bal":1,"mode":"active","rem":5})");
    // U+1F600 is the pair D83D DE00 and so sorts before U+FFFD, though its code point is higher.
    EXPECT_EQ(canonicalOfText(QString::fromUtf8(R"({"😀":1,"�":2})")),
              QString::fromUtf8(R"({"😀":1,"�":2})"));
}

// Objects inside lists are sorted too, but the lists keep their order, since an element's position
// carries meaning.
TEST(CanonicalJson, NestedListsAndObjects) {
    EXPECT_EQ(
        canonicalOfText(R"( { "z" : [ 1 , { "b" : null , "a" : true } , [ ] ] , "y" : { } } )"),
        R"({"y":{},"z":[1,{"a":true,"b":null},[]]})");
    EXPECT_EQ(canonicalOfText("[]"), "[]");
    EXPECT_EQ(canonicalOfText("{}"), "{}");
    EXPECT_EQ(canonicalOfText("false"), "false");
}

TEST(CanonicalJson, EscapesStrings) {
    struct Case {
        QString input;  // JSON text
        QString expected;
    };
    const Case cases[] = {
        {QString::fromUtf8(R"("a\nb\"cü")"), QString::fromUtf8(R"("a\nb\"cü")")},
        {R"("\u001f")", R"("\u001f")"},
        {R"("\u0000\u0007")", R"("\u0000\u0007")"},
        {R"("\b\t\f\r")", R"("\b\t\f\r")"},
        {R"("back\\slash")", R"("back\\slash")"},
        {R"("a\/b")", R"("a/b")"},
        {R"("\u00e9")", QString::fromUtf8(R"("é")")},
        {R"("\ud800")", R"("\ud800")"},
        {R"("x\udc00y")", R"("x\udc00y")"},
        {R"("\ud83d\ude00")", QString::fromUtf8(R"("😀")")},
        {R"("\ud83dx")", R"("\ud83dx")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canonicalOfText(c.input), c.expected) << c.input.toStdString();
}

TEST(CanonicalJson, NumbersKeepTheirWrittenKind) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // The written form decides between integer and double: 2.0 keeps its point and 1E2 becomes
    // 100.0. An integer has no negative zero, so -0 gives 0 while -0.0 keeps its sign. Exponents
    // appear from 1e21 up and below 0.000001, without an added ".0". 9223372036854775807 must not
    // pass through a double, which would round it up by one.
    const Case cases[] = {
        {"3", "3"},
        {"-42", "-42"},
        {"-0", "0"},
        {"2.0", "2.0"},
        {"0.5", "0.5"},
        {"-0.0", "-0.0"},
        {"59.9", "59.9"},
        {"1E2", "100.0"},
        {"1e20", "100000000000000000000.0"},
        {"1e21", "1e+21"},
        {"1.5e300", "1.5e+300"},
        {"0.000001", "0.000001"},
        {"1e-7", "1e-7"},
        {"1.25e-7", "1.25e-7"},
        {"123.456", "123.456"},
        {"0.1", "0.1"},
        {"9223372036854775807", "9223372036854775807"},
        // Too large for 64 bits: read as a double, as the hub does.
        {"99999999999999999999", "100000000000000000000.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(canonicalOfText(c.input), c.expected) << c.input;
}

// 5e-324 and 1.7976931348623157e308 are the smallest and largest positive doubles, a hard test for
// the shortest text that reads back unchanged. The results differ from ECMAScript for 2.0 and
// -0.0, which it writes as 2 and 0.
TEST(CanonicalJson, DoubleTextMatchesEcmaScript) {
    EXPECT_EQ(jsonNumberText(2.0), "2.0");
    EXPECT_EQ(jsonNumberText(-0.0), "-0.0");
    EXPECT_EQ(jsonNumberText(1e21), "1e+21");
    EXPECT_EQ(jsonNumberText(1e-7), "1e-7");
    EXPECT_EQ(jsonNumberText(5e-324), "5e-324");
    EXPECT_EQ(jsonNumberText(1.7976931348623157e308), "1.7976931348623157e+308");
    EXPECT_EQ(jsonNumberText(123456789.125), "123456789.125");
    EXPECT_EQ(canonicalJson(QJsonValue(0.5)), "0.5");
    EXPECT_EQ(canonicalJson(QJsonValue(qint64(7))), "7");
}

TEST(WireJson, RefusesInvalidText) {
    // 1e400 follows the JSON grammar but overflows a double, so it is refused rather than read as
    // infinity. A real tab in a string is refused because JSON wants control characters escaped.
    for (const char* text :
         {"",          "{",       "[1,]",  "{\"a\":1,}",    "01",    "1.",  ".5",
          "-",         "+1",      "1e",    "tru",           "nul",   "\"a", "\"\\x\"",
          "\"\\u12\"", "{'a':1}", "[1] 2", "\"tab\there\"", "1e400", "NaN"}) {
        EXPECT_FALSE(WireJson::parse(QString::fromUtf8(text))) << text;
    }
    QString deep;
    for (int i = 0; i < 1000; ++i) deep += u'[';
    EXPECT_FALSE(WireJson::parse(deep));
}

TEST(Frame, DecodeAcceptsAndRefuses) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // A frame needs f as "h" or "a", s as an integer and y as text. The written form counts for s,
    // so 3.0 and 1e0 are refused although they are whole. For g, r and a, null is the same as
    // absent, but a wrong type refuses the frame.
    const Case cases[] = {
        {R"({"f":"h","s":1,"y":"state","d":{},"g":""})", true},
        {R"({"f":"a","s":7,"y":"hello","d":{},"g":"","a":"pc","r":"r1"})", true},
        {R"({"f":"h","s":1,"y":"x","d":{},"g":null,"r":null,"a":null})", true},
        {R"({"f":"h","s":1,"y":"x","extra":[1,2]})", true},
        {R"({"f":"x","s":1,"y":"state"})", false},
        {R"({"s":1,"y":"state"})", false},
        {R"({"f":"h","s":"1","y":"state"})", false},
        {R"({"f":"h","s":3.0,"y":"state"})", false},
        {R"({"f":"h","s":1e0,"y":"state"})", false},
        {R"({"f":"h","s":1,"y":5})", false},
        {R"({"f":"h","s":1})", false},
        {R"({"f":"h","s":1,"y":"x","r":5})", false},
        {R"({"f":"h","s":1,"y":"x","a":true})", false},
        {R"({"f":"h","s":1,"y":"x","g":{}})", false},
        {R"([{"f":"h","s":1,"y":"x"}])", false},
        {R"(not json)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Frame::decode(QString::fromUtf8(c.text)).has_value(), c.accepted) << c.text;
}

TEST(Frame, DataThatIsNotAnObjectReadsEmpty) {
    for (const char* text :
         {R"({"f":"h","s":4,"y":"state","d":[1,2]})", R"({"f":"h","s":4,"y":"state"})",
          R"({"f":"h","s":4,"y":"state","d":"x"})"}) {
        const auto frame = Frame::decode(QString::fromUtf8(text));
        ASSERT_TRUE(frame) << text;
        EXPECT_TRUE(frame->d().isEmpty());
        // An absent request id leaves its slot empty, so two bars touch and the later parts keep
        // their positions.
        EXPECT_EQ(frame->signingText(), "h|4|state||{}");
        EXPECT_TRUE(frame->g().isEmpty());
        EXPECT_FALSE(frame->verify(kKey));
    }
}

// The parts are joined as f|s|y|r|d with d in canonical form, so the keys come out sorted whatever
// order they were given in.
TEST(Frame, SigningTextCoversKindRequestAndCanonicalData) {
    const Frame hello(QStringLiteral("a"), 1, QStringLiteral("hello"), std::nullopt,
                      QJsonObject{{"version", "1.18.2"}, {"machineId", "m1"}, {"name", "PC 7"}},
                      QStringLiteral("agent-9"));
    EXPECT_EQ(hello.signingText(),
              R"(a|1|hello||{"machineId":"m1","name":"PC 7","version":"1.18.2"})");
    const Frame login(QStringLiteral("a"), 12, QStringLiteral("login"), QStringLiteral("r3"),
                      QJsonObject{{"ticket", "t"}});
    EXPECT_EQ(login.signingText(), R"(a|12|login|r3|{"ticket":"t"})");
}

TEST(Frame, SignatureMatchesTheHubsForDataAsWritten) {
    // The hub writes 2.0 and 59.9 as doubles; the signature covers them in that form.
    const auto frame = Frame::decode(QStringLiteral(
        R"({"f":"h","s":1,"y":"state","d":{"t":2.0,"rem":59.9,"mode":"active","bal":12000},)"
        R"("g":"58ae33b05d4ad0648421d2260f1567c9337b7c3c90426b57c177a3400318fbd5"})"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->signingText(),
              R"(h|1|state||{"bal":12000,"mode":"active","rem":59.9,"t":2.0})");
    EXPECT_TRUE(frame->verify(kKey));
    // Signing again gives the same g because the old one is not part of the signed text.
    EXPECT_EQ(frame->signedWith(kKey).g(), frame->g());
    EXPECT_FALSE(frame->verify(QByteArray(32, 'x')));
}

TEST(Frame, VerifyIsExact) {
    const Frame signedFrame =
        Frame(QStringLiteral("h"), 3, QStringLiteral("pong"), std::nullopt, QJsonObject{{"t", 5}})
            .signedWith(kKey);
    ASSERT_EQ(signedFrame.g().size(), 64);
    EXPECT_TRUE(signedFrame.verify(kKey));
    // Copies the other members unchanged and swaps g, so a failed check below can come from
    // nothing but the signature text.
    auto withG = [&](const QString& g) {
        return Frame(signedFrame.f(), signedFrame.s(), signedFrame.y(), signedFrame.r(),
                     signedFrame.d(), signedFrame.a(), g);
    };
    // The hex digits are compared as text, so upper case is refused although it stands for the
    // same bytes.
    EXPECT_FALSE(withG(signedFrame.g().toUpper()).verify(kKey));
    EXPECT_FALSE(withG(signedFrame.g().chopped(1)).verify(kKey));
    EXPECT_FALSE(withG(QString()).verify(kKey));
    const Frame otherSeq(signedFrame.f(), 4, signedFrame.y(), signedFrame.r(), signedFrame.d(),
                         signedFrame.a(), signedFrame.g());
    EXPECT_FALSE(otherSeq.verify(kKey));
    // The agent id is carried but not signed.
    const Frame otherAgent(signedFrame.f(), signedFrame.s(), signedFrame.y(), signedFrame.r(),
                           signedFrame.d(), QStringLiteral("someone"), signedFrame.g());
    EXPECT_TRUE(otherAgent.verify(kKey));
}

TEST(Frame, EncodeWritesMembersInOrderAndRoundTrips) {
    const Frame full =
        Frame(QStringLiteral("a"), 2, QStringLiteral("event"), QStringLiteral("r1"),
              QJsonObject{{"kind", QString::fromUtf8("مهمان")}, {"n", 1.5}}, QStringLiteral("pc-7"))
            .signedWith(kKey);
    const QString text = *full.encode();
    EXPECT_TRUE(text.startsWith(R"({"a":"pc-7","f":"a","s":2,"y":"event","r":"r1","d":{)"));
    EXPECT_TRUE(text.endsWith(QStringLiteral(R"(,"g":")") + full.g() + R"("})"));
    const auto back = Frame::decode(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->a(), full.a());
    EXPECT_EQ(back->r(), full.r());
    EXPECT_EQ(back->d(), full.d());
    EXPECT_TRUE(back->verify(kKey));

    // An absent a or r is left out rather than written as null, while an unsigned frame still
    // carries g as empty text.
    const Frame bare(QStringLiteral("a"), 1, QStringLiteral("pair"), std::nullopt,
                     QJsonObject{{"code", "123456"}});
    EXPECT_EQ(*bare.encode(), R"({"f":"a","s":1,"y":"pair","d":{"code":"123456"},"g":""})");

    // JSON cannot express NaN, so encode returns an empty optional, which callers must check
    // before they use the text.
    const Frame bad(QStringLiteral("a"), 1, QStringLiteral("x"), std::nullopt,
                    QJsonObject{{"v", std::numeric_limits<double>::quiet_NaN()}});
    EXPECT_FALSE(bad.encode());
}

TEST(Frame, KeysWrittenTwiceKeepTheirLastValue) {
    struct Case {
        const char* text;
        bool accepted;
        const char* signingText;  // when accepted
    };
    // Repeats are settled before the type checks: "s":"1" followed by 5 is accepted as 5, while r
    // as "r1" and then 5 is refused. The last d wins even when it is a list, which then reads as
    // {}.
    const Case cases[] = {
        {R"({"f":"h","s":1,"y":"state","d":{"b":1,"a":2,"b":3.0,"a":"x"}})", true,
         R"(h|1|state||{"a":"x","b":3.0})"},
        {R"({"f":"h","s":"1","s":5,"y":"x","y":"pong","d":{"t":1},"d":[]})", true, "h|5|pong||{}"},
        {R"({"f":"a","f":"h","s":1,"y":"x","d":{"k":{"z":1,"z":2}}})", true,
         R"(h|1|x||{"k":{"z":2}})"},
        {R"({"f":"h","s":1,"y":"x","r":"r1","r":5})", false, ""},
        {R"({"f":"h","s":1,"s":1.0,"y":"x"})", false, ""},
        {R"({"f":"h","f":"q","s":1,"y":"x"})", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto frame = Frame::decode(QString::fromUtf8(c.text));
        ASSERT_EQ(frame.has_value(), c.accepted);
        if (!frame) continue;
        EXPECT_EQ(frame->signingText(), QString::fromUtf8(c.signingText));
    }
    const auto frame =
        Frame::decode(R"({"f":"h","s":1,"y":"state","d":{"b":1,"a":2,"b":3.0,"a":"x"}})");
    ASSERT_TRUE(frame);
    // d() must follow the same rule as signingText, or the program would act on values the
    // signature does not cover.
    EXPECT_EQ(frame->d(), (QJsonObject{{"a", "x"}, {"b", 3}}));
}

TEST(CanonicalJson, LongKeysSortPastTheirSharedStart) {
    EXPECT_EQ(canonicalOfText(
                  R"({"abcdefgh":3,"abcdefg":1,"abcdef\u0000":4,"abcdef":2,"abcdefghijklmnoq":6,)"
                  R"("abcdefghijklmnop":5,"abcdefghijklm":7,"abcdefg":8})"),
              R"({"abcdef":2,"abcdef\u0000":4,"abcdefg":8,"abcdefgh":3,"abcdefghijklm":7,)"
              R"("abcdefghijklmnop":5,"abcdefghijklmnoq":6})");
}

TEST(Frame, ManyKeysInAnyOrderReadLikeFewKeys) {
    // Written backwards, with every tenth key written twice.
    QString d;
    const int n = 20000;
    for (int i = n - 1; i >= 0; --i) {
        // Padding to five digits makes text order equal numeric order; without it k10 would sort
        // before k2.
        const QString key = QStringLiteral("k%1").arg(i, 5, 10, QLatin1Char('0'));
        d += QStringLiteral("\"%1\":%2,").arg(key).arg(i);
        // The repeat comes right after the first copy, so k00010 ends as -10 while k00011 stays
        // 11. For i = 0 it reads -0, which is the integer 0.
        if (i % 10 == 0) d += QStringLiteral("\"%1\":-%2,").arg(key).arg(i);
    }
    d.chop(1);
    const auto frame = Frame::decode(R"({"f":"h","s":1,"y":"x","d":{)" + d + "}}");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->d().size(), n);
    EXPECT_EQ(frame->d().value("k00011"), 11);
    EXPECT_EQ(frame->d().value("k00010"), -10);
    const QString text = frame->signingText();
    EXPECT_TRUE(text.startsWith(R"(h|1|x||{"k00000":0,"k00001":1,)"));
    EXPECT_TRUE(text.endsWith(R"("k19998":19998,"k19999":19999})"));
    EXPECT_EQ(text, "h|1|x||" + canonicalJson(QJsonValue(frame->d())));
}

TEST(Frame, LargeScatteredObjectsSignLikeTheirTree) {
    // Keys in no useful order, some written twice, some escaped, with nested objects of many
    // and of few keys: the text signed straight from the message must match the one written
    // from the same data as a tree.
    QString d;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        // 7919 shares no factor with 3000, so k takes each value from 0 to 2999 once in scattered
        // order: 0, 1919, 838 and so on. The final size is therefore n.
        const int k = (i * 7919) % n;
        const QString key =
            (k % 97 == 0) ? QStringLiteral("e\\u00e9%1\\n").arg(k) : QStringLiteral("k%1").arg(k);
        d += QStringLiteral("\"%1\":").arg(key);
        if (k % 5 == 0)
            d += QStringLiteral(R"({"z":%1,"b":2.0,"a":[1,{"y":null,"x":"\u0001"}]},)").arg(k);
        else if (k % 11 == 0) {
            d += u'{';
            // 13 and 20 share no factor, so the loop names n0 to n19 once each. n0 first gets 20
            // and is then replaced by -0.0.
            for (int j = 20; j > 0; --j)
                d += QStringLiteral("\"n%1\":%2,").arg((j * 13) % 20).arg(j);
            d += QStringLiteral("\"n0\":-0.0},");
        } else
            d += QStringLiteral("%1,").arg(k % 3 ? QStringLiteral("1e2") : QStringLiteral("\"v\""));
        if (i % 10 == 0) d += QStringLiteral("\"%1\":%2,").arg(key).arg(-i);
    }
    d.chop(1);
    const auto frame = Frame::decode(R"({"f":"h","s":9,"y":"x","r":"q","d":{)" + d + "}}");
    ASSERT_TRUE(frame);
    // Built from data() rather than d(), because a QJsonObject would turn 2.0 and 1e2 into
    // integers and change the signed text.
    const Frame fromTree(frame->f(), frame->s(), frame->y(), frame->r(), frame->data());
    EXPECT_EQ(frame->signingText(), fromTree.signingText());
    EXPECT_TRUE(frame->signingText().startsWith(QString::fromUtf8(R"(h|9|x|q|{"eé0\n":)")));
    EXPECT_EQ(frame->d().size(), n);
    EXPECT_EQ(frame->signedWith(kKey).g(), fromTree.signedWith(kKey).g());
}

TEST(Frame, WireDataKeepsWholeDoublesAsDoubles) {
    WireJson d = WireJson::object();
    d.add("rss", WireJson::fromInteger(2))
        .add("diskFree", WireJson::fromNumber(500.0))
        .add("neg", WireJson::fromNumber(-0.0))
        .add("list", WireJson::fromJsonValue(QJsonArray{1, 0.5, "x", true, QJsonValue()}))
        .add("rss", WireJson::fromInteger(3));  // replaces in place
    const Frame frame = Frame(QStringLiteral("a"), 4, QStringLiteral("event"), std::nullopt, d,
                              QStringLiteral("pc"))
                            .signedWith(kKey);
    EXPECT_EQ(frame.signingText(),
              R"(a|4|event||{"diskFree":500.0,"list":[1,0.5,"x",true,null],"neg":-0.0,"rss":3})");
    const QString text = *frame.encode();
    // On the wire the keys keep the order in which they were added, with rss still in front,
    // although the signing text sorts them.
    EXPECT_TRUE(
        text.contains(R"("d":{"rss":3,"diskFree":500.0,"neg":-0.0,"list":[1,0.5,"x",true,null]},)"))
        << text.toStdString();
    const auto back = Frame::decode(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->verify(kKey));
    EXPECT_EQ(back->signingText(), frame.signingText());
    EXPECT_EQ(back->d().value("diskFree").toDouble(), 500.0);
    EXPECT_EQ(back->d(), frame.d());

    // Through a QJsonObject the same 2.0 would already be the integer 2.
    const Frame viaQt(QStringLiteral("a"), 1, QStringLiteral("x"), std::nullopt,
                      QJsonObject{{"a", 2.0}});
    EXPECT_EQ(viaQt.signingText(), R"(a|1|x||{"a":2})");
    WireJson two = WireJson::object();
    two.add("a", WireJson::fromNumber(2.0));
    EXPECT_EQ(Frame(QStringLiteral("a"), 1, QStringLiteral("x"), std::nullopt, two).signingText(),
              R"(a|1|x||{"a":2.0})");

    WireJson bad = WireJson::object();
    bad.add("v", WireJson::fromNumber(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(Frame(QStringLiteral("a"), 1, QStringLiteral("x"), std::nullopt, bad).encode());
}

TEST(Hmac, KnownAnswers) {
    EXPECT_EQ(hexOf(hmacSha256(kKey, QString::fromUtf8(R"(a|2|event|r1|{"kind":"مهمان"})"))),
              "22697f28aebf4f8fb6393218a691b0d817d91ec899d97b44711d93b1307b6b4e");
    QByteArray longKey;
    // HMAC-SHA256 hashes a key longer than its 64-byte block first, and 100 bytes take that path.
    for (int i = 0; i < 100; ++i) longKey.append(char(i));
    EXPECT_EQ(hexOf(hmacSha256(longKey, "x")),
              "f8a29fe1af282a64d804642a62872316f25165a876a6d34f336736c589478818");
    EXPECT_EQ(hexOf(sessionKey(QByteArray(32, '\x0f'), "abc", "pc-7")),
              "266aeacdeaa76d4b3bd4146823f057e774a723344af0baf6053f0edc966f4982");
    // Texts longer than one piece of the conversion, with a pair and a lone half of one at the
    // pieces' edges, sign as Qt's one-piece conversion does.
    for (qsizetype cut : {65535, 65536, 65537}) {
        QString text(200000, u'x');
        text[cut - 1] = QChar(0xD83D);
        text[cut] = QChar(0xDE00);
        // This half and the one at unit 131071 have no partner, and both ways of hashing must
        // encode them alike.
        text[cut + 70000] = QChar(0xD800);
        text[2 * 65536 - 1] = QChar(0xD83D);
        EXPECT_EQ(hmacSha256(kKey, text),
                  QMessageAuthenticationCode::hash(text.toUtf8(), kKey, QCryptographicHash::Sha256))
            << cut;
    }
}

TEST(Hex, EncodesAndDecodes) {
    EXPECT_EQ(hexOf(QByteArray("\x00\x0f\xff", 3)), "000fff");
    EXPECT_EQ(hexOf(QByteArray()), "");
    EXPECT_EQ(hexDecode(" 0A0b "), QByteArray("\x0a\x0b", 2));
    // Blank text is valid and gives an empty array, which is not the empty optional that marks
    // refused text.
    EXPECT_EQ(hexDecode(""), QByteArray());
    EXPECT_EQ(hexDecode("   "), QByteArray());
    EXPECT_FALSE(hexDecode("abc"));
    EXPECT_FALSE(hexDecode("zz"));
    EXPECT_FALSE(hexDecode("0x"));
}

TEST(ConstantTimeEquals, ComparesWholeTexts) {
    EXPECT_TRUE(constantTimeEquals(u"abc", u"abc"));
    EXPECT_FALSE(constantTimeEquals(u"abc", u"abd"));
    EXPECT_FALSE(constantTimeEquals(u"abc", u"ab"));
    EXPECT_TRUE(constantTimeEquals(u"", u""));
}

TEST(SeqGuard, AcceptsOnlyTheNextNumber) {
    SeqGuard g;
    g.reset();
    // A refused number leaves the guard as it was: 2 comes too early here, yet is accepted once 1
    // has been.
    EXPECT_FALSE(g.accept(2));
    EXPECT_TRUE(g.accept(1));
    EXPECT_FALSE(g.accept(1));
    EXPECT_FALSE(g.accept(0));
    EXPECT_TRUE(g.accept(2));
    EXPECT_FALSE(g.accept(4));
    EXPECT_EQ(g.last(), 2);
    g.reset();
    // Numbers handed out for sending start at 1, the first one accept() takes after a reset, so
    // two fresh ends agree.
    EXPECT_EQ(g.next(), 1);
    EXPECT_EQ(g.next(), 2);
}

}  // namespace
}  // namespace quillarene
