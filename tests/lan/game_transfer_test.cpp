/*
 * Checks the data exchanged when a game is copied between PCs on the LAN: the command, the file
 * manifest with its launch entry, and the progress reports. The readers take a QJsonObject and
 * return an empty optional when a rule is broken, so most tables change one member of a good
 * object and look at whether it still reads. The path and address rules are also tested alone.
 * Writers are held to exact text, and their output is read back or compared with a second writer.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "lan/game_transfer.h"

namespace quillarene {
namespace {

// The result has exactly the wanted length. Cut to 400 it would end in "/", which becomes "x"; cut
// to 401 it ends in "/a". Both are well formed, so the length alone decides the outcome in the
// table.
QString repeatSegments(int length) {
    // Segments of "abcdefghi/" cut to the wanted length, never ending in "/".
    QString s;
    while (s.size() < length) s += QStringLiteral("abcdefghi/");
    s = s.left(length);
    if (s.endsWith(u'/')) s[s.size() - 1] = u'x';
    return s;
}

// Device names are matched per segment, ignoring case and whatever follows the first dot, so
// "NUL.dat" and "x/con.txt" are refused while "console" and "com10" pass. A segment may not end in
// a space or a dot, because Windows drops those and would open a different name. The length limit
// is 400 UTF-16 units.
TEST(SafeRelativePath, Table) {
    const std::pair<QString, bool> cases[] = {
        {"a/b.txt", true},
        {"Game/Bin/x64/game.exe", true},
        {"console/com10/x", true},
        {"", false},
        {"/a", false},
        {"a//b", false},
        {"a/", false},
        {"a/./b", false},
        {"a/../b", false},
        {"..", false},
        {"a\\b", false},
        {"c:x", false},
        {"a /b", false},
        {"a./b", false},
        {"nul", false},
        {"NUL.dat", false},
        {"x/CON", false},
        {"x/con.txt", false},
        {"Lpt3.log", false},
        {QString::fromUtf8("COM¹"), false},
        {"conin$", false},
        // Windows drops the spaces before the extension and opens the device.
        {"NUL .pak", false},
        {"x/con .txt", false},
        {"aux  .dll", false},
        {"COM1 .a.b", false},
        {"console .txt", true},
        {"nulx .txt", true},
        {"a|b", false},
        {"a<b", false},
        {"a?b", false},
        {"a*b", false},
        {"a\"b", false},
        {QStringLiteral("a\u0001b"), false},
        {QString(QChar(u'\0')) + "a", false},
        // A name is sent and hashed as UTF-8, where a lone surrogate cannot be told from another.
        {QString::fromUtf8("بازی/\xF0\x9F\x8E\xAE.txt"), true},
        {QStringLiteral("a") + QChar(0xD800), false},
        {QChar(0xDC00) + QStringLiteral("a"), false},
        {QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b"), false},
        {repeatSegments(400), true},
        {repeatSegments(401), false},
    };
    for (const auto& [path, safe] : cases)
        EXPECT_EQ(isSafeRelativePath(path), safe) << path.toStdString();
}

TEST(CopyCommand, LanIpv4) {
    // The accepted addresses lie in the private ranges 10.x, 172.16 to 172.31 and 192.168.x, or
    // are loopback. A leading zero, as in 010, is allowed.
    for (const char* ok :
         {"10.0.0.1", "172.16.0.1", "172.31.255.255", "192.168.1.20", "127.0.0.1", "010.0.0.1"})
        EXPECT_TRUE(CopyCommand::isLanIpv4(ok)) << ok;
    // 172.15 and 172.32 sit just outside the private block. Surrounding spaces and a final newline
    // are refused, not trimmed.
    for (const char* bad :
         {"172.15.0.1", "172.32.0.1", "192.169.0.1", "8.8.8.8", "256.1.1.1", "10.0.0.256", "1.2.3",
          " 10.0.0.1", "10.0.0.1 ", "10.0.0.1\n", "10.0.0.1.5", "10.0.0.x"})
        EXPECT_FALSE(CopyCommand::isLanIpv4(bad)) << bad;
    // These are Arabic-Indic digits, which a digit test by Unicode class would let through.
    EXPECT_FALSE(CopyCommand::isLanIpv4(QString::fromUtf8("١٠.0.0.1")));
}

TEST(CopyCommand, TargetDir) {
    for (const char* ok : {"D:\\Games", "D:\\Games\\Some Game", "e:\\x"})
        EXPECT_TRUE(CopyCommand::isValidTargetDir(ok)) << ok;
    // The drive prefix has 3 characters, so the path is 261 long and refused; one less gives the
    // accepted 260.
    const QString longDir = "D:\\" + QString(258, u'g');
    EXPECT_FALSE(CopyCommand::isValidTargetDir(longDir));
    EXPECT_TRUE(CopyCommand::isValidTargetDir(longDir.chopped(1)));
    // A target needs a drive, a backslash and at least one folder. Forward slashes are refused
    // because Windows also treats them as separators, so "D:\Games/../Windows" would lead out of
    // the folder. Streams, device names and network paths are refused too.
    for (const char* bad :
         {"D:\\", "D:\\Games\\", "D:Games", "D:\\Games\\..\\x", "D:\\Games.\\x", "D:\\Games\\\\x",
          "1:\\Games", "D:\\Ga|mes", "D:\\Games /x", "D:\\Games/../Windows", "D:\\Games:stream",
          "D:\\CON", "D:\\Games\\nul .x", "\\\\server\\x"})
        EXPECT_FALSE(CopyCommand::isValidTargetDir(bad)) << bad;
}

// A good command without the optional act, lim, dst and sn. The spaces around the name are
// deliberate, since the reader has to trim them.
QJsonObject command() {
    return QJsonObject{{"job", "job_0001"}, {"key", "steam:570"},     {"name", "  Dota 2 "},
                       {"src", "pc-3"},     {"host", "192.168.1.13"}, {"port", 47400},
                       {"tok", "abc"},      {"exp", 1740830400000.0}};
}

// Works on its own copy, so the base object stays good for the next case. A null value is stored
// as a null member, not removed.
QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& v) {
    o.insert(key, v);
    return o;
}

TEST(CopyCommand, ReadsWithRules) {
    const auto c = CopyCommand::fromJson(command());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "Dota 2");
    EXPECT_EQ(c->port, 47400);
    EXPECT_FALSE(c->act);
    EXPECT_EQ(c->lim, 0);
    EXPECT_FALSE(c->dst);
    EXPECT_FALSE(c->sn);

    struct Case {
        QString key;
        QJsonValue value;
        bool read;
    };
    // Ports run from 1024 to 65535, and 65535.5 is not cut down to fit. A job id of 8 characters
    // passes while 5 or 41 do not. The token may be empty but not 201 characters long. A null dst
    // counts as absent, whereas a bad one refuses the whole command, so the copy cannot quietly go
    // to another folder.
    const Case cases[] = {
        {"port", 1023, false},
        {"port", 65536, false},
        {"port", 1024, true},
        {"port", 65535.5, false},
        {"port", "4000", false},
        {"job", "short", false},
        {"job", QString(41, u'j'), false},
        {"job", "job 0001", false},
        {"key", "steam:", false},
        {"key", "steam:12345678901", false},
        {"key", "local:my.game_1-x:y", true},
        {"key", "local:" + QString(81, u'a'), false},
        {"key", "epic:1", false},
        {"name", "   ", false},
        {"src", "", false},
        {"src", QString(65, u's'), false},
        {"host", "8.8.8.8", false},
        {"tok", QString(201, u't'), false},
        {"tok", "", true},
        {"exp", "soon", false},
        {"dst", QJsonValue(), true},
        {"dst", "D:\\", false},
        {"dst", 5, false},
        {"dst", "D:\\Games", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopyCommand::fromJson(with(command(), c.key, c.value)).has_value(), c.read)
            << c.key.toStdString();
    QJsonObject noExp = command();
    noExp.remove("exp");
    EXPECT_FALSE(CopyCommand::fromJson(noExp));
}

TEST(CopyCommand, DerivedMembers) {
    // A wrong type in act, lim or sn falls back to a default instead of refusing the command. For
    // act the number 1 counts, and true does not.
    EXPECT_FALSE(CopyCommand::fromJson(with(command(), "act", true))->act);
    EXPECT_TRUE(CopyCommand::fromJson(with(command(), "act", 1))->act);
    EXPECT_TRUE(CopyCommand::fromJson(with(command(), "act", 1.0))->act);
    // The limit is held between 0 and 1000, and fractions are cut off, so 12.9 gives 12.
    EXPECT_EQ(CopyCommand::fromJson(with(command(), "lim", 2500))->lim, 1000);
    EXPECT_EQ(CopyCommand::fromJson(with(command(), "lim", -3))->lim, 0);
    EXPECT_EQ(CopyCommand::fromJson(with(command(), "lim", "5"))->lim, 0);
    EXPECT_EQ(CopyCommand::fromJson(with(command(), "lim", 12.9))->lim, 12);
    EXPECT_FALSE(CopyCommand::fromJson(with(command(), "sn", "   "))->sn);
    EXPECT_FALSE(CopyCommand::fromJson(with(command(), "sn", 7))->sn);
    // Trimming comes before cutting to 40: the other way round, the leading space would use up a
    // place and leave 39 letters.
    EXPECT_EQ(CopyCommand::fromJson(with(command(), "sn", " " + QString(45, u'n')))->sn,
              QString(40, u'n'));
    EXPECT_EQ(CopyCommand::fromJson(with(command(), "name", " " + QString(90, u'x') + " "))->name,
              QString(80, u'x'));
    // Converting a double outside the range of qint64 is undefined in C++, so the reader has to
    // clamp 1e30 to the maximum.
    EXPECT_EQ(CopyCommand::fromJson(with(command(), "exp", 1e30))->exp,
              std::numeric_limits<qint64>::max());
}

TEST(CopyCommand, Writer) {
    QJsonObject o = command();
    o.insert("act", 1);
    o.insert("dst", "D:\\Games");
    o.insert("sn", "PC 3");
    const auto c = CopyCommand::fromJson(o);
    ASSERT_TRUE(c);
    // The member order is fixed, exp is written without a point although it was given as a double,
    // and lim appears even when it is 0.
    EXPECT_EQ(c->toOrderedJson().toCompactJson(),
              R"({"job":"job_0001","key":"steam:570","name":"Dota 2","src":"pc-3",)"
              R"("host":"192.168.1.13","port":47400,"tok":"abc","exp":1740830400000,"act":1,)"
              R"("lim":0,"dst":"D:\\Games","sn":"PC 3"})");
    EXPECT_EQ(CopyCommand::fromJson(c->toJson()), c);
    const auto plain = CopyCommand::fromJson(command());
    EXPECT_FALSE(plain->toJson().contains("dst"));
    EXPECT_EQ(plain->toJson().value("act"), QJsonValue(0));
}

QJsonObject manifest(QJsonArray files) { return QJsonObject{{"dir", "Dota 2"}, {"files", files}}; }

TEST(TransferManifest, Reads) {
    // An entry is path, size and an optional modification time. 24.9 is cut to 24, which makes the
    // total 1000 + 24 = 1024. The missing time reads as 0 and is left out again when written.
    QJsonObject o = manifest(QJsonArray{QJsonArray{"game/bin/dota.exe", 1000, 1700000000000.0},
                                        QJsonArray{"game/data.pak", 24.9}});
    o.insert("acfName", "appmanifest_570.acf");
    o.insert("acf", "\"AppState\" {}");
    o.insert("launch",
             QJsonObject{{"exe", "Game/Bin/Dota.exe"}, {"cat", "game"}, {"kind", "steam"}});
    const auto m = TransferManifest::fromJson(o);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->files.size(), 2);
    EXPECT_EQ(m->files[1], (TransferFile{"game/data.pak", 24, 0}));
    EXPECT_EQ(m->totalBytes(), 1024);
    ASSERT_TRUE(m->launch);  // found ignoring case
    EXPECT_EQ(m->acfName, "appmanifest_570.acf");
    EXPECT_EQ(QJsonDocument(m->toJson()).object(), m->toJson());
    EXPECT_EQ(m->toOrderedJson().toCompactJson(),
              R"({"dir":"Dota 2","files":[["game/bin/dota.exe",1000,1700000000000],)"
              R"(["game/data.pak",24]],"acfName":"appmanifest_570.acf","acf":"\"AppState\" {}",)"
              R"("launch":{"exe":"Game/Bin/Dota.exe","cat":"game","kind":"steam"}})");
    EXPECT_EQ(TransferManifest::fromJson(m->toJson()), m);
    EXPECT_TRUE(TransferManifest::fromJson(manifest(QJsonArray{})));
}

TEST(TransferManifest, RejectsAsAWhole) {
    // One bad entry refuses the whole manifest instead of shortening the list. Paths that differ
    // only in case count as duplicates, since on Windows both would normally name the same file
    // and one would overwrite the other.
    const QJsonObject good = manifest(QJsonArray{QJsonArray{"a.bin", 1}});
    const std::pair<const char*, QJsonObject> cases[] = {
        {"case duplicate",
         manifest(QJsonArray{QJsonArray{"Game/Data.pak", 1}, QJsonArray{"game/data.PAK", 1}})},
        // Lowered, the Kelvin sign is a plain "k": the ASCII path and this one are one file.
        {"kelvin duplicate",
         manifest(QJsonArray{QJsonArray{"pack/k.bin", 1}, QJsonArray{"x", 2},
                             QJsonArray{QString::fromUtf8("pack/\u212a.bin"), 1}})},
        {"cyrillic duplicate",
         manifest(QJsonArray{QJsonArray{QString::fromUtf8("\u0418\u0433\u0440\u0430.exe"), 1},
                             QJsonArray{QString::fromUtf8("\u0438\u0433\u0440\u0430.EXE"), 1}})},
        {"negative size", manifest(QJsonArray{QJsonArray{"a", -1}})},
        {"negative mtime", manifest(QJsonArray{QJsonArray{"a", 1, -5}})},
        {"unsafe path", manifest(QJsonArray{QJsonArray{"../a", 1}})},
        {"short entry", manifest(QJsonArray{QJsonArray{"a"}})},
        {"long entry", manifest(QJsonArray{QJsonArray{"a", 1, 2, 3}})},
        {"text size", manifest(QJsonArray{QJsonArray{"a", "1"}})},
        {"entry object", manifest(QJsonArray{QJsonObject{{"p", "a"}}})},
        {"dir slash", with(good, "dir", "a/b")},
        {"dir backslash", with(good, "dir", "a\\b")},
        {"dir dots", with(good, "dir", "..")},
        {"dir long", with(good, "dir", QString(121, u'd'))},
        {"files missing", QJsonObject{{"dir", "x"}}},
        {"bad acfName", with(good, "acfName", "manifest.acf")},
        {"long acf", with(good, "acf", QString(200001, u'a'))},
        {"acf number", with(good, "acf", 5)},
    };
    for (const auto& [name, o] : cases) EXPECT_FALSE(TransferManifest::fromJson(o)) << name;
    EXPECT_TRUE(TransferManifest::fromJson(with(good, "acf", QString(200000, u'a'))));
    // Near misses are separate files; a launch found through a non-ASCII case change stays.
    QJsonObject near =
        manifest(QJsonArray{QJsonArray{"pack/k.bin", 1}, QJsonArray{"pack/kk.bin", 1},
                            QJsonArray{QString::fromUtf8("\u0418\u0433\u0440\u0430.exe"), 1}});
    near.insert("launch", QJsonObject{{"exe", QString::fromUtf8("\u0438\u0433\u0440\u0430.EXE")},
                                      {"cat", "game"},
                                      {"kind", "local"}});
    const auto read = TransferManifest::fromJson(near);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->files.size(), 3);
    EXPECT_TRUE(read->launch);
    // The name merely starts like a listed file, so the launch entry is dropped while the manifest
    // itself still reads.
    near.insert("launch", QJsonObject{{"exe", "pack/K.bin2"}, {"cat", "game"}, {"kind", "local"}});
    EXPECT_FALSE(TransferManifest::fromJson(near)->launch);
    EXPECT_TRUE(TransferManifest::fromJson(with(good, "acfName", QJsonValue())));
}

TEST(TransferManifest, TooManyFiles) {
    QJsonArray files;
    // Gives 300001 entries, one above the limit. Without the last one the list is accepted, and at
    // one byte each the total equals the file count.
    for (int i = 0; i < 300001; ++i) files.append(QJsonArray{QStringLiteral("f%1").arg(i), 1});
    EXPECT_FALSE(TransferManifest::fromJson(manifest(files)));
    files.removeLast();
    const auto m = TransferManifest::fromJson(manifest(files));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->totalBytes(), 300000);
}

TEST(TransferManifest, LaunchNotAmongFilesIsDropped) {
    QJsonObject o = manifest(QJsonArray{QJsonArray{"a.exe", 1}});
    o.insert("launch", QJsonObject{{"exe", "b.exe"}, {"cat", "app"}, {"kind", "local"}});
    const auto m = TransferManifest::fromJson(o);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->launch);
}

TEST(LaunchSpec, Reads) {
    const QJsonObject ok{
        {"exe", "bin/a.exe"}, {"args", "-novid"}, {"cat", "game"}, {"kind", "epic_1"}};
    const auto s = LaunchSpec::fromJson(ok);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->args, "-novid");
    EXPECT_EQ(s->toOrderedJson().toCompactJson(),
              R"({"exe":"bin/a.exe","args":"-novid","cat":"game","kind":"epic_1"})");
    EXPECT_EQ(LaunchSpec::fromJson(with(ok, "args", QJsonValue()))->toOrderedJson().toCompactJson(),
              R"({"exe":"bin/a.exe","cat":"game","kind":"epic_1"})");
    // args may hold 300 characters but no zero character, which would end a Windows command line
    // early. kind must be lower case and not empty, and 21 characters are too many.
    const std::pair<QString, QJsonValue> bad[] = {{"exe", "../a.exe"},
                                                  {"exe", 5},
                                                  {"args", QString(301, u'a')},
                                                  {"args", QStringLiteral("a") + QChar(u'\0')},
                                                  {"args", 1},
                                                  {"cat", "tool"},
                                                  {"kind", "Steam"},
                                                  {"kind", QString(21, u'k')},
                                                  {"kind", ""}};
    for (const auto& [key, value] : bad)
        EXPECT_FALSE(LaunchSpec::fromJson(with(ok, key, value))) << key.toStdString();
    EXPECT_TRUE(LaunchSpec::fromJson(with(ok, "args", QString(300, u'a'))));
}

TEST(CopyProgress, FractionFinalEqualityAndWriter) {
    // The values after the stage are bytes, total and speed, so the fraction is 50 / 200 = 0.25.
    CopyProgress p{"job_0001", "copying", 50, 200, 1000, std::nullopt};
    EXPECT_EQ(p.fraction(), 0.25);
    EXPECT_FALSE(p.isFinal());
    // 500 of 200 bytes would be 2.5, so the fraction is capped at 1. With a total of 0 there is no
    // fraction, which avoids a division by zero.
    p.bytes = 500;
    EXPECT_EQ(p.fraction(), 1.0);
    p.total = 0;
    EXPECT_FALSE(p.fraction());
    for (const char* stage : {"done", "failed", "cancelled"}) {
        CopyProgress f = p;
        f.stage = stage;
        EXPECT_TRUE(f.isFinal()) << stage;
    }
    // Speed is left out of equality, so two reports that differ in nothing else compare equal; a
    // changed message does count.
    CopyProgress q = p;
    q.speed = 5;
    EXPECT_EQ(p, q);
    q.msg = "busy";
    EXPECT_NE(p, q);
    EXPECT_EQ(
        q.toOrderedJson().toCompactJson(),
        R"({"job":"job_0001","stage":"copying","bytes":500,"total":0,"speed":5,"msg":"busy"})");
    EXPECT_FALSE(p.toJson().contains("msg"));
}

TEST(CopyProgress, StatusLines) {
    struct Case {
        const char* stage;
        std::optional<QString> msg;
        const char* text;
    };
    const Case cases[] = {
        {"queued", "busy", "در صف"},
        {"waiting", "customer-active",
         "منتظر پایان نشست مشتری (با اجازهٔ مدیر می\u200cشود همین حالا)"},
        {"waiting", std::nullopt, "منتظر"},
        {"checking", std::nullopt, "در حال بررسی فهرست فایل\u200cها و فضای دیسک…"},
        {"done", "steam-restart", "کپی شد؛ Steam یک\u200cبار باید بسته و باز شود تا بازی را ببیند"},
        {"done", "registered", "کپی شد و در لانچر مشتری\u200cها ثبت شد"},
        {"done", "other", "کپی شد"},
        {"cancelled", std::nullopt, "لغو شد"},
        {"failed", "no-space", "ناموفق: جای دیسک کافی نیست"},
        {"failed", "verify", "ناموفق: فایل\u200cها بعد از کپی با مبدأ یکی نبود"},
        {"failed", "timeout", "ناموفق: ارتباط قطع شد و دوباره برقرار نشد"},
        {"failed", "weird", "ناموفق"},
        {"failed", std::nullopt, "ناموفق"},
        {"paused", std::nullopt, "paused"},
    };
    for (const Case& c : cases) {
        const CopyProgress p{"j", c.stage, 0, 0, 0, c.msg};
        EXPECT_EQ(p.statusText(), QString::fromUtf8(c.text)) << c.stage;
    }
}

TEST(CopyCancel, StartsClear) {
    CopyCancel cancel;
    EXPECT_FALSE(cancel.cancelled);
    cancel.cancelled = true;
    EXPECT_TRUE(cancel.cancelled);
}

TEST(TransferManifestJson, TheDirectWriterWritesWhatTheOrderedWriterWrites) {
    const QString tricky =
        QString::fromUtf8("a \"q\" \\ b/\x01\x1f\t\n\r\b\f/\xd8\xa8\xd8\xa7/\xf0\x9f\x8e\xae");
    QString lone = QStringLiteral("lone");
    lone.append(QChar(0xd800));
    // Filled in directly, without the reader, so it can hold paths and a negative time that
    // fromJson refuses. The writers must still agree on quotes, control characters, half a
    // surrogate pair and sizes beyond 32 bits.
    TransferManifest m;
    m.dir = QStringLiteral("Quill \"2\"");
    m.files = {{QStringLiteral("quill.exe"), 8, 1'750'000'000'123},
               {tricky, 0, 0},
               {lone, 12, -1},
               {QStringLiteral("big.pak"), 9'000'000'000'000, 1}};
    // The ordered writer serves as the reference, since its text is fixed by an earlier test. A
    // member added to one writer must also go into the other, in the same place.
    const auto same = [](const TransferManifest& manifest) {
        EXPECT_EQ(manifest.toCompactJson(), manifest.toOrderedJson().toCompactJson());
    };
    same(m);
    m.acfName = QStringLiteral("appmanifest_4420.acf");
    m.acf = QStringLiteral("\"AppState\"\n{\n}\n");
    m.launch = LaunchSpec{"quill.exe", "-windowed \"x\"", "game", "local"};
    same(m);
    same(TransferManifest{});
}

}  // namespace
}  // namespace quillarene
