#include <gtest/gtest.h>

#include "qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "lan/game_transfer.h"

namespace quillarene {
namespace {

// What the document reader makes of a text: Qt's JSON reader, then fromJson.
std::optional<TransferManifest> fromDocument(const QByteArray& text) {
    if (!QByteArrayView(text).isValidUtf8()) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return TransferManifest::fromJson(doc.object());
}

// The text handed over in pieces of the given size.
std::optional<TransferManifest> inPieces(const QByteArray& text, qsizetype piece) {
    qsizetype at = 0;
    return TransferManifest::fromJsonText([&]() -> QByteArrayView {
        const QByteArrayView out =
            QByteArrayView(text).sliced(at, std::min(piece, text.size() - at));
        at += out.size();
        return out;
    });
}

QByteArray nested(int depth) {
    return R"({"dir":"Q","files":[],"x":)" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

}  // namespace

// Read from its text, a manifest is what the document reader makes of it, however the text
// is cut into pieces: a UTF-8 sequence or an escape split across two pieces included.
TEST(TransferManifestText, ReadsWhatTheDocumentReaderReads) {
    TransferManifest big;
    big.dir = QStringLiteral("Dota 2");
    big.files = {{"game/bin/dota.exe", 1000, 1700000000000}, {"game/data.pak", 24, 0}};
    big.acfName = QStringLiteral("appmanifest_570.acf");
    big.acf = QStringLiteral("\"AppState\"\n{\n\t\"appid\"\t\"570\"\n}\n");
    big.launch = LaunchSpec{"Game/Bin/Dota.exe", "-novid", "game", "steam"};

    const QByteArray texts[] = {
        big.toCompactJson(),
        QJsonDocument(big.toJson()).toJson(QJsonDocument::Indented),
        R"({"dir":"Q","files":[]})",
        "\xEF\xBB\xBF {\"dir\":\"Q\",\"files\":[]} \r\n\t",
        // Escapes, a surrogate pair written out and as UTF-8, non-ASCII letters.
        R"({"dir":"\u0042\u00e9\/x","files":[["a\ud83c\udfae.bin",1],["b\t",1]]})",
        R"({"dir":"بازی","files":[["بازی/🎮.txt",7,1]]})",
        // A lone surrogate in a path: read, then refused by the path rule.
        R"({"dir":"Q","files":[["a\ud800",1]]})",
        // Numbers in every form JSON has.
        R"({"dir":"Q","files":[["a",24.9],["b",1.5e3,2E2],["c",-0],["d",0.0,1e1]]})",
        R"({"dir":"Q","files":[["a",9223372036854775807]]})",
        R"({"dir":"Q","files":[["a",9223372036854775808]]})",
        R"({"dir":"Q","files":[["a",1e30]]})",
        R"({"dir":"Q","files":[["a",-1]]})",
        R"({"dir":"Q","files":[["a",1,-5]]})",
        // Members it does not know, of every kind, also inside launch and around the entries.
        R"({"x":{"a":[1,{"b":null}],"c":"\"}"},"dir":"Q","y":[[],{}],"files":[["a.exe",1]],)"
        R"("launch":{"exe":"A.EXE","z":[1,2],"cat":"app","kind":"local"},"z":true})",
        // A repeated member counts once, the last.
        R"({"dir":"A","dir":"B","files":[["x",1]],"files":[["y",2],["z",3]]})",
        R"({"dir":"Q","files":[["../x",1]],"files":[["y",2]]})",
        R"({"dir":"Q","files":[["y",2]],"files":5})",
        R"({"dir":"Q","files":[["a.exe",1]],"launch":{"exe":"a.exe","cat":"x","kind":"k"},)"
        R"("launch":{"exe":"a.exe","cat":"game","kind":"k"}})",
        // Wrong kinds and shapes.
        R"({"dir":"Q","files":[["a"]]})",
        R"({"dir":"Q","files":[["a",1,2,3]]})",
        R"({"dir":"Q","files":[["a","1"]]})",
        R"({"dir":"Q","files":[{"p":"a"}]})",
        R"({"dir":"Q","files":[[1,1]]})",
        R"({"dir":"Q","files":{}})",
        R"({"dir":["Q"],"files":[]})",
        R"({"dir":"Q","files":[],"acf":5})",
        R"({"dir":"Q","files":[],"acfName":null,"acf":null,"launch":null})",
        R"({"dir":"Q","files":[],"acfName":"appmanifest_570.acf"})",
        R"({"dir":"Q","files":[],"acfName":"manifest.acf"})",
        R"({"dir":"Q","files":[["Game/Data.pak",1],["game/data.PAK",1]]})",
        R"({"dir":"Q","files":[["a",4611686018427387904],["b",4611686018427387904]]})",
        R"({"dir":"Q","files":[["a.exe",1]],"launch":{"exe":"b.exe","cat":"app","kind":"x"}})",
        R"({"dir":"Q","files":[["a.exe",1]],"launch":"a.exe"})",
        R"({"files":[]})",
        R"({"dir":"Q"})",
        "[1,2]",
        "{}",
        // Texts too long for their rule are cut to one past it, so they still break it.
        "{\"dir\":\"" + QByteArray(121, 'd') + "\",\"files\":[]}",
        "{\"dir\":\"" + QByteArray(120, 'd') + "\",\"files\":[]}",
        "{\"dir\":\"Q\",\"files\":[],\"acf\":\"" + QByteArray(200001, 'a') + "\"}",
        "{\"dir\":\"Q\",\"files\":[],\"acf\":\"" + QByteArray(200000, 'a') + "\"}",
        "{\"dir\":\"Q\",\"files\":[[\"" + QByteArray(401, 'p') + "\",1]]}",
        "{\"dir\":\"Q\",\"files\":[[\"" + QByteArray(400, 'p') + "\",1]]}",
        "{\"dir\":\"Q\",\"files\":[[\"a\",1]],\"launch\":{\"exe\":\"a\",\"cat\":\"app\",\"kind\":"
        "\"" +
            QByteArray(21, 'k') + "\"}}",
        "{\"dir\":\"Q\",\"files\":[[\"a\",1]],\"launch\":{\"exe\":\"a\",\"cat\":\"app\",\"kind\":"
        "\"k\","
        "\"args\":\"" +
            QByteArray(301, 'g') + "\"}}",
        // Not JSON at all.
        "",
        "{\"dir\":",
        R"({"dir":"Q","files":[]} x)",
        R"({"dir":"Q","files":[],})",
        R"({"dir":"Q","files":[1,]})",
        R"({"dir":"Q","files":[],"x":01})",
        R"({"dir":"Q","files":[],"x":1e400})",
        R"({"dir":"Q","files":[],"x":tru})",
        "{\"dir\":\"Q\xff\",\"files\":[]}",
        "{\"dir\":\"Q\",\"files\":[],\"x\":\"\xed\xa0\x80\"}",
        nested(1023),
        nested(1024),
    };
    int read = 0;
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.left(120).toStdString());
        const std::optional<TransferManifest> expected = fromDocument(text);
        read += expected ? 1 : 0;
        EXPECT_EQ(TransferManifest::fromJsonText(text), expected);
        EXPECT_EQ(inPieces(text, 1), expected);
        EXPECT_EQ(inPieces(text, 7), expected);
    }
    // The table holds manifests, not only texts that fail.
    EXPECT_GE(read, 20);
}

// Where Qt's reader lets a text pass that is not JSON, the text reader does not.
TEST(TransferManifestText, OnlyStrictJsonIsRead) {
    const QByteArray texts[] = {
        "{\"dir\":\"Q\",\"files\":[],\"x\":\"a\tb\"}",
        R"({"dir":"Q","files":[],"x":"\x"})",
        R"({"dir":"Q","files":[],"x":1.})",
        R"({"dir":"Q","files":[],"x":.5})",
        R"({"dir":"Q","files":[],"x":+1})",
    };
    for (const QByteArray& text : texts)
        EXPECT_FALSE(TransferManifest::fromJsonText(text)) << text.toStdString();
}

// The limit of 300,000 entries holds while the list is read.
TEST(TransferManifestText, TooManyFiles) {
    QByteArray text = R"({"dir":"Q","files":[)";
    for (int i = 0; i < 300001; ++i) text += "[\"f" + QByteArray::number(i) + "\",1],";
    text.chop(1);
    text += "]}";
    EXPECT_FALSE(TransferManifest::fromJsonText(text));
    text.truncate(text.lastIndexOf("],[") + 1);
    text += "]}";
    const auto m = TransferManifest::fromJsonText(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->files.size(), 300000);
    EXPECT_EQ(m->totalBytes(), 300000);
}

// A text that stops before its end is no manifest, wherever it stops.
TEST(TransferManifestText, ATextCutShortIsNothing) {
    TransferManifest m;
    m.dir = QStringLiteral("Quill");
    m.files = {{"a.bin", 1, 2}, {QString::fromUtf8("بازی.exe"), 3, 0}};
    m.launch = LaunchSpec{QString::fromUtf8("بازی.exe"), "-x", "game", "local"};
    const QByteArray text = m.toCompactJson();
    ASSERT_EQ(TransferManifest::fromJsonText(text), m);
    for (qsizetype n = 0; n < text.size(); ++n)
        EXPECT_FALSE(TransferManifest::fromJsonText(QByteArrayView(text).first(n))) << n;
}

}  // namespace quillarene
