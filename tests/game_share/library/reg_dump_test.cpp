/*
 * Feeds registry listings, as reg query prints them, to parseRegDump and checks the records it
 * returns. The first test packs the awkward line shapes into one made-up text; the second reads
 * stored dumps and relies on records keeping the order of the listing.
 */
#include <gtest/gtest.h>

#include "game_share/fixture_pc.h"
#include "game_share/library/reg_dump.h"

using namespace quillarene;
using namespace quillarene::test;

TEST(ParseRegDump, ReadsKeysAndBothValueLineShapes) {
    // Values are separated by four spaces or by one, and lines end in CRLF, LF or a lone CR. With
    // four spaces a name may itself hold blanks, as "Inno Setup: App Path" does.
    const QString text =
        "    Orphan    REG_SZ    before any key\r\n"
        "\r\n"
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\A  \r\n"
        "    Inno Setup: App Path    REG_SZ    C:\\Games\\Old Game\r\n"
        "    DisplayName    REG_SZ    First\r\n"
        "    DisplayName    REG_SZ    Second  \r\n"
        "    Empty    REG_SZ\r\n"
        "    Size    REG_DWORD    0x1a\r\n"
        "not a value line\r\n"
        "HKEY_CURRENT_USER\\B\n"
        " Publisher REG_SZ Innersloth LLC\r"
        " Icon REG_EXPAND_SZ C:\\Games\\Among Us\\Among Us.exe\n";
    const QList<RegRecord> records = parseRegDump(text);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].key, "HKEY_LOCAL_MACHINE\\SOFTWARE\\A");
    // Comparing the whole map also proves what is absent: Empty has no data and gets no entry, and
    // of the two DisplayName lines the later wins, without its trailing blanks.
    EXPECT_EQ(records[0].values,
              (QMap<QString, QString>{{"Inno Setup: App Path", "C:\\Games\\Old Game"},
                                      {"DisplayName", "Second"},
                                      {"Size", "0x1a"}}));
    EXPECT_EQ(records[1].key, "HKEY_CURRENT_USER\\B");
    EXPECT_EQ(records[1].value("Publisher"), "Innersloth LLC");
    EXPECT_EQ(records[1].value("Icon"), "C:\\Games\\Among Us\\Among Us.exe");
    EXPECT_EQ(records[1].lastSegment(), "B");
    EXPECT_TRUE(parseRegDump("").isEmpty());
}

TEST(ParseRegDump, FixtureDumpsInListingOrder) {
    const auto gog = parseRegDump(QString::fromLocal8Bit(fixtureBytes("reg/gog_games.txt")));
    ASSERT_EQ(gog.size(), 4);
    EXPECT_EQ(gog[0].key, "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\GOG.com\\Games");
    // A key without values still gets a record, so the games start at index 1.
    EXPECT_TRUE(gog[0].values.isEmpty());
    EXPECT_EQ(gog[1].lastSegment(), "1207664663");
    EXPECT_EQ(gog[1].value("gameName"), "The Witcher 3: Wild Hunt - Game of the Year Edition");
    EXPECT_FALSE(gog[1].has("DLC"));  // no data: nothing to read
    EXPECT_EQ(gog[2].value("path"), "D:\\GOG Games\\Stardew Valley\\");

    const auto hkcu = parseRegDump(QString::fromLocal8Bit(fixtureBytes("reg/uninstall_hkcu.txt")));
    ASSERT_EQ(hkcu.size(), 3);
    EXPECT_EQ(hkcu[1].value("DisplayIcon"), "C:\\Games\\Among Us\\Among Us.exe");
    EXPECT_EQ(hkcu[1].value("Publisher"), "Innersloth LLC");
}
