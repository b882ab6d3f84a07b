#include "core/steam/steam_sign_in_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/platform/data_protection.h"
#include "core/steam/steam_vdf.h"
#include "game_share/pc_files.h"
#include "support/test_files.h"

namespace quillarene {
namespace {

const QString kAccount = QStringLiteral("Kim_Player7");

QString tokenLine(const QString& key, const QByteArray& protectedBytes) {
    return QStringLiteral("\t\t\t\t\t\"%1\"\t\t\"%2\"\n")
        .arg(key, QString::fromLatin1(protectedBytes.toHex()));
}

QString localVdf(const QString& tokenLines) {
    return QStringLiteral(
               "\"MachineUserConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n"
               "\t\t\t\"Steam\"\n\t\t\t{\n\t\t\t\t\"Rate\"\t\t\"30000\"\n"
               "\t\t\t\t\"ConnectCache\"\n\t\t\t\t{\n%1\t\t\t\t}\n"
               "\t\t\t\t\"Language\"\t\t\"english\"\n\t\t\t}\n\t\t}\n\t}\n}\n")
        .arg(tokenLines);
}

const QString kConfigVdf = QStringLiteral(
    "\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n"
    "\t\t\t{\n\t\t\t\t\"AutoUpdateWindowEnabled\"\t\t\"0\"\n"
    "\t\t\t\t\"ConnectCache\"\n\t\t\t\t{\n\t\t\t\t\t\"7a1\"\t\t\"0badc0ffee00ff\"\n\t\t\t\t}\n"
    "\t\t\t\t\"CurrentCellID\"\t\t\"52\"\n\t\t\t}\n\t\t}\n\t}\n}\n");

const QString kUsersVdf = QStringLiteral(
    "\"users\"\n{\n\t\"76561198000000001\"\n\t{\n\t\t\"AccountName\"\t\t\"Kim_Player7\"\n"
    "\t\t\"RememberPassword\"\t\t\"1\"\n\t\t\"PersonaName\"\t\t\"کیم\"\n\t}\n}\n");

// A PC with its C: drive in a temporary folder and Steam in Program Files.
class SteamPc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("C")));
        files.mapDrive(u'C', root.path() + QStringLiteral("/C"));
    }
    void put(const QString& pcPath, const QByteArray& bytes) {
        ASSERT_EQ(files.writeFile(pcPath, bytes), QString());
    }
    QString text(const QString& pcPath) const { return files.readUtf8(pcPath).value_or("<none>"); }

    QTemporaryDir root;
    PcFiles files;
    FakeDataProtection protection;
    SteamSignInPlaces places{QStringLiteral("C:\\Program Files (x86)\\Steam"),
                             QStringLiteral("C:\\Users\\Player\\AppData\\Local")};
};

TEST_F(SteamPc, ACaptureReadsTheFilesAndOpensEachTokenWithItsEntropy) {
    const QString local = localVdf(
        tokenLine(QStringLiteral("t1"), *protection.crypt("first", "kim_player7", true)) +
        tokenLine(QStringLiteral("t2"), *protection.crypt("second", kAccount.toUtf8(), true)));
    put(*places.localFile(), local.toUtf8());
    put(places.usersFile(), kUsersVdf.toUtf8());
    put(places.configFile(), kConfigVdf.toUtf8());

    const auto snapshot = readSteamSignIn(kAccount, places, files, protection);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->account, kAccount);
    EXPECT_EQ(snapshot->local, local.toUtf8());
    EXPECT_EQ(snapshot->users, kUsersVdf);
    EXPECT_EQ(snapshot->cache, QStringLiteral("\"ConnectCache\"\n\t\t\t\t{\n\t\t\t\t\t\"7a1\"\t\t"
                                              "\"0badc0ffee00ff\"\n\t\t\t\t}"));
    const QList<SteamToken> expected = {
        {QStringLiteral("t1"), QByteArrayLiteral("first"), TokenEntropy::lowerCase},
        {QStringLiteral("t2"), QByteArrayLiteral("second"), TokenEntropy::asWritten}};
    EXPECT_EQ(snapshot->tokens, expected);
}

TEST_F(SteamPc, ACaptureWithOnlyTheCacheHasNoLocalBytesAndNoTokens) {
    put(places.configFile(), kConfigVdf.toUtf8());
    put(*places.localFile(), "");  // an empty file counts as none
    for (const auto& appData : {places.localAppData, std::optional<QString>()}) {
        SteamSignInPlaces here = places;
        here.localAppData = appData;
        const auto snapshot = readSteamSignIn(kAccount, here, files, protection);
        ASSERT_TRUE(snapshot.has_value());
        EXPECT_TRUE(snapshot->local.isEmpty());
        EXPECT_TRUE(snapshot->tokens.isEmpty());
        EXPECT_EQ(snapshot->users, QString());
        EXPECT_TRUE(snapshot->cache.has_value());
    }
    // Neither a local settings file nor a cache block: nothing to keep.
    put(places.configFile(), "\"InstallConfigStore\"\n{\n}\n");
    EXPECT_FALSE(readSteamSignIn(kAccount, places, files, protection));
}

TEST_F(SteamPc, ARestoreWritesTheThreeFilesWithTheirBlocks) {
    put(*places.localFile(),
        localVdf(tokenLine(QStringLiteral("old"), "00112233445566778899")).toUtf8());
    put(places.configFile(), kConfigVdf.toUtf8());
    SteamSnapshot snapshot;
    snapshot.account = kAccount;
    snapshot.tokens = {{QStringLiteral("n1"), QByteArrayLiteral("one"), TokenEntropy::lowerCase},
                       {QStringLiteral("n2"), QByteArrayLiteral("two"), TokenEntropy::asWritten}};
    snapshot.local = QByteArrayLiteral("captured local.vdf");
    snapshot.users = kUsersVdf;
    snapshot.cache =
        QStringLiteral("\"ConnectCache\"\n\t\t\t\t{\n\t\t\t\t\t\"9f\"\t\t\"ffff\"\n\t\t\t\t}");

    ASSERT_TRUE(writeSteamSignIn(snapshot, places, files, protection));

    const QString local = text(*places.localFile());
    const auto steam = findVdfBlock(local, QStringLiteral("Steam"));
    ASSERT_TRUE(steam.has_value());
    EXPECT_TRUE(local.mid(steam->bodyStart)
                    .startsWith(QStringLiteral(
                        "\n\t\t\t\t\"ConnectCache\"\n\t\t\t\t{\n\t\t\t\t\t\"n1\"\t\t\"")))
        << local.toStdString();
    EXPECT_TRUE(local.contains(QStringLiteral("\"Rate\"\t\t\"30000\"")));
    EXPECT_TRUE(local.contains(QStringLiteral("\"Language\"\t\t\"english\"")));
    EXPECT_FALSE(local.contains(QStringLiteral("\"old\"")));
    EXPECT_EQ(text(places.usersFile()), kUsersVdf);
    // The old block is gone, the new one opens the Steam block; the key after the old block
    // loses its indentation, as stripping leaves it.
    EXPECT_EQ(
        text(places.configFile()),
        QStringLiteral("\"InstallConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n"
                       "\t\t\t\"Steam\"\n\t\t\t{\n") +
            *snapshot.cache +
            QStringLiteral("\n\n\t\t\t\t\"AutoUpdateWindowEnabled\"\t\t\"0\"\n"
                           "\"CurrentCellID\"\t\t\"52\"\n\t\t\t}\n\t\t}\n\t}\n}\n"));

    // The next capture, on this PC or another, finds the same sign-in.
    const auto again = readSteamSignIn(kAccount, places, files, protection);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->tokens, snapshot.tokens);
    EXPECT_EQ(again->users, snapshot.users);
    EXPECT_EQ(again->cache, snapshot.cache);
}

TEST_F(SteamPc, ARestoreOnAnEmptySteamUsesTheSkeletons) {
    SteamSnapshot snapshot;
    snapshot.account = kAccount;
    snapshot.tokens = {{QStringLiteral("n1"), QByteArrayLiteral("one"), TokenEntropy::asWritten}};
    snapshot.cache = QStringLiteral("\"ConnectCache\"{}");
    ASSERT_TRUE(writeSteamSignIn(snapshot, places, files, protection));
    EXPECT_TRUE(text(*places.localFile()).startsWith(QStringLiteral("\"MachineUserConfigStore\"")));
    EXPECT_EQ(text(places.configFile()),
              insertIntoSteamBlock(installConfigSkeleton(), *snapshot.cache));
    EXPECT_FALSE(files.exists(places.usersFile()));  // an empty users text writes nothing
    EXPECT_TRUE(
        files.isDir(PcFiles::join(places.steamDir, QStringLiteral("config"))).value_or(false));
}

class RefusingProtection final : public DataProtection {
public:
    std::optional<QByteArray> crypt(const QByteArray&, const QByteArray&, bool) const override {
        return std::nullopt;
    }
};

TEST_F(SteamPc, TokensThisPcCannotProtectLeaveTheCapturedFileAsItWas) {
    SteamSnapshot snapshot;
    snapshot.account = kAccount;
    snapshot.tokens = {{QStringLiteral("n1"), QByteArrayLiteral("one"), TokenEntropy::asWritten}};
    snapshot.local = QByteArrayLiteral("captured bytes");
    ASSERT_TRUE(writeSteamSignIn(snapshot, places, files, RefusingProtection()));
    EXPECT_EQ(files.readAll(*places.localFile()), snapshot.local);
}

TEST_F(SteamPc, AFailedWriteFailsTheRestore) {
    // The config folder's place is taken by a file.
    put(places.steamDir + QStringLiteral("\\config"), "not a folder");
    SteamSnapshot snapshot;
    snapshot.account = kAccount;
    snapshot.users = kUsersVdf;
    EXPECT_FALSE(writeSteamSignIn(snapshot, places, files, protection));
    // A Steam folder outside the mapping is never written.
    SteamSignInPlaces elsewhere{QStringLiteral("D:\\Steam"), std::nullopt};
    EXPECT_FALSE(writeSteamSignIn(snapshot, elsewhere, files, protection));
}

}  // namespace
}  // namespace quillarene
