/*
 * Checks loading and saving of the agent's configuration file, including damaged, locked and
 * half-replaced files. Loading is synchronous and falls back to a fresh configuration; saving is
 * queued on the clock and reports through a callback, so tests must advance the fake clock before
 * looking at the result. A file that exists but can't be read puts the store on hold, and from
 * then on it refuses saves. The last test uses a real child process instead of the fake clock.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "core/runtime/config.h"
#include "support/fake_clock.h"
#include "support/wait.h"

namespace quillarene {
namespace {

class ConfigStoreTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("agent.json"); }
    // The file is closed when the helper returns, which writes out the buffered text before a
    // store reads it.
    void write(const QByteArray& text) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A file that can't be opened reads as empty text, so it fails a comparison instead of ending
    // the test.
    QByteArray read() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    test::FakeClock clock;
};

TEST_F(ConfigStoreTest, NoFileGivesAFreshConfigurationAndWritesNothing) {
    ConfigStore store(path(), clock);
    const AgentConfig c = store.load();
    EXPECT_EQ(c.machineId.size(), 32);
    EXPECT_FALSE(c.name.isEmpty());
    EXPECT_EQ(c.hubPort, 47321);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ConfigStoreTest, BadFilesGiveAFreshConfigurationAndAreKeptAside) {
    // Broken JSON, a valid array, and an object whose port is a string. The last one shows that
    // one wrong type rejects the whole file, since its good hubHost isn't taken over.
    for (const QByteArray& text : {QByteArray("{not json"), QByteArray("[1,2]"),
                                   QByteArray(R"({"hubHost":"10.0.0.9","hubPort":"47321"})")}) {
        SCOPED_TRACE(text.toStdString());
        write(text);
        ConfigStore store(path(), clock);
        const AgentConfig c = store.load();
        EXPECT_FALSE(c.hubHost);
        QFile bad(store.badFilePath());
        ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
        // The copy must be byte for byte the rejected text. Each round reuses the same path, so a
        // newer bad file has to replace the copy from the round before.
        EXPECT_EQ(bad.readAll(), text);
    }
}

TEST_F(ConfigStoreTest, AGoodFileIsReadAndNotKeptAside) {
    write(R"({"hubHost":"10.0.0.9"})");
    ConfigStore store(path(), clock);
    const AgentConfig c = store.load();
    EXPECT_EQ(c.hubHost, "10.0.0.9");
    // A missing machineId doesn't make the file bad; a fresh one of 32 characters is filled in.
    EXPECT_EQ(c.machineId.size(), 32);
    EXPECT_FALSE(QFile::exists(store.badFilePath()));
}

TEST_F(ConfigStoreTest, SaveThenLoadRoundTrips) {
    ConfigStore store(path(), clock);
    // "ab" repeated 16 times gives an id of the usual 32 characters.
    AgentConfig c(QStringLiteral("ab").repeated(16), QStringLiteral("PC-1"));
    c.hubHost = QStringLiteral("10.1.1.1");
    c.perf = QStringLiteral("full");
    bool done = false, ok = false;
    store.save(c, [&](bool saved, const QString&) { done = true, ok = saved; });
    EXPECT_FALSE(done);  // saves complete later, never inside the call
    // Advancing by zero runs what is already due, here the first try of the save.
    clock.advance(0);
    ASSERT_TRUE(done);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read(), c.toOrderedJson().toCompactJson());
    EXPECT_EQ(store.load().toJson(), c.toJson());
}

TEST_F(ConfigStoreTest, OverlappingSavesRunOneAfterAnotherAndTheLastStateWins) {
    ConfigStore store(path(), clock);
    std::vector<int> completed;
    // All five saves are asked for before the clock moves, so they overlap. Each must still report
    // its own success, in the order of the calls.
    for (int i = 0; i < 5; ++i) {
        AgentConfig c(QStringLiteral("ab").repeated(16), QStringLiteral("PC-%1").arg(i));
        store.save(c, [&completed, i](bool ok, const QString&) {
            EXPECT_TRUE(ok);
            completed.push_back(i);
        });
    }
    clock.advance(0);
    EXPECT_EQ(completed, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(store.load().name, "PC-4");
    EXPECT_FALSE(store.isSaving());
}

TEST_F(ConfigStoreTest, ABlockedFileIsRetriedWithGrowingWaits) {
    ConfigStore store(path(), clock);
    // A folder in the file's place makes every replace fail until it goes away.
    ASSERT_TRUE(QDir().mkpath(path()));
    bool done = false, ok = false;
    store.save(AgentConfig(QStringLiteral("ab").repeated(16), "PC"),
               [&](bool saved, const QString&) { done = true, ok = saved; });
    clock.advance(0);   // try 1 fails
    clock.advance(40);  // try 2 fails
    // The first wait is 40 ms and the second 80 ms, so 79 ms stop one short of try 3. The folder
    // is removed in that gap, and the last millisecond lets the save through.
    clock.advance(79);  // not yet time for try 3
    EXPECT_FALSE(done);
    ASSERT_TRUE(QDir(path()).removeRecursively());
    clock.advance(1);  // try 3 succeeds
    ASSERT_TRUE(done);
    EXPECT_TRUE(ok);
    EXPECT_EQ(store.load().name, "PC");
}

TEST_F(ConfigStoreTest, ASaveThatNeverSucceedsFailsAfterSixTriesAndLeavesTheOldFile) {
    ConfigStore store(path(), clock);
    ASSERT_TRUE(QDir().mkpath(path()));
    // Starts as true, so the false expected below can only come from the callback.
    bool done = false, ok = true;
    QString error;
    store.save(AgentConfig(QStringLiteral("ab").repeated(16), "PC"),
               [&](bool saved, const QString& e) { done = true, ok = saved, error = e; });
    clock.advance(0);
    // The five waits between six tries grow by 40 ms up to 200 and add up to 600 ms. This stops at
    // 599, just before the last try.
    clock.advance(40 + 80 + 120 + 160 + 199);
    EXPECT_FALSE(done);
    clock.advance(1);
    ASSERT_TRUE(done);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(path()).isDir());  // never written in place or deleted
}

// An antivirus or the updater holding agent.json must not cost the pairing: the file is
// tried a few times, then the run goes on with defaults and never saves over it.
TEST_F(ConfigStoreTest, AFileThatCannotBeReadIsRetriedThenNeverSavedOver) {
    const QByteArray paired =
        R"({"machineId":"0123456789abcdef0123456789abcdef","hubHost":"10.0.0.9",)"
        R"("agentId":"pc-07","secret":"00ff"})";
    write(paired);
    ConfigStore store(path(), clock);
    int tries = 0;
    std::vector<int> waits;
    // Replaces the reading and the sleeping of load(): every read fails, and the waits are written
    // down instead of slept.
    store.setFileAccess(
        [&](const QString&) -> std::optional<QByteArray> {
            ++tries;
            return std::nullopt;
        },
        [&](int ms) { waits.push_back(ms); });

    const AgentConfig c = store.load();
    EXPECT_EQ(tries, ConfigStore::kReadTries);
    // The waits grow by 25 ms and add up to 250 ms, which bounds how long a locked file can delay
    // the start.
    EXPECT_EQ(waits, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_TRUE(store.isHeld());
    EXPECT_FALSE(c.isConfigured());
    // The run gets a different id for the time being, while the paired one stays in the file.
    EXPECT_NE(c.machineId, "0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(QFile::exists(store.badFilePath()));  // not bad content

    int refused = 0;
    store.save(c, [&](bool ok, const QString& error) { refused += !ok && !error.isEmpty(); });
    store.save(c, [&](bool ok, const QString& error) { refused += !ok && !error.isEmpty(); });
    clock.advance(0);
    // Goes past all the waits of a normal save, so a late retry that wrote the file would show up
    // below.
    clock.advance(1000);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(read(), paired);
    // Neither a temporary file nor a set-aside copy may be left beside the original.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"agent.json"});
}

// Only a file is held: a folder in its place is no configuration, and a save over it fails
// (the boot then fails too) instead of passing for one that was kept.
TEST_F(ConfigStoreTest, AFolderInTheFilesPlaceIsNotHeld) {
    // The inner folder keeps the outer one from being empty, so it can't be removed or replaced as
    // an empty folder could.
    ASSERT_TRUE(QDir().mkpath(path() + "/inner"));
    ConfigStore store(path(), clock);
    int tries = 0;
    store.setFileAccess(
        [&](const QString&) -> std::optional<QByteArray> {
            ++tries;
            return std::nullopt;
        },
        [](int) {});
    EXPECT_FALSE(store.load().isConfigured());
    // The folder is recognised before any read, so the retries and their waits are skipped.
    EXPECT_EQ(tries, 0);
    EXPECT_FALSE(store.isHeld());
    EXPECT_FALSE(QFile::exists(store.badFilePath()));
    bool done = false, ok = true;
    store.save(AgentConfig(QStringLiteral("ab").repeated(16), "PC"),
               [&](bool saved, const QString&) { done = true, ok = saved; });
    clock.advance(0);
    // 600 ms cover all the waits between the six tries, so the save has given up by now.
    clock.advance(40 + 80 + 120 + 160 + 200);
    ASSERT_TRUE(done);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(QFileInfo(path() + "/inner").isDir());
}

TEST_F(ConfigStoreTest, AFileThatBecomesReadableDuringTheTriesIsLoaded) {
    write(R"({"machineId":"0123456789abcdef0123456789abcdef","hubHost":"10.0.0.9"})");
    ConfigStore store(path(), clock);
    int tries = 0;
    store.setFileAccess(
        [&](const QString& file) -> std::optional<QByteArray> {
            // The first two tries fail and the third reads the real file, within the number of
            // tries allowed.
            if (++tries < 3) return std::nullopt;
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
            return f.readAll();
        },
        [](int) {});
    const AgentConfig c = store.load();
    EXPECT_EQ(tries, 3);
    EXPECT_FALSE(store.isHeld());
    EXPECT_EQ(c.machineId, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(c.hubHost, "10.0.0.9");

    // Saves go on as usual.
    AgentConfig changed = c;
    changed.name = QStringLiteral("PC-9");
    bool ok = false;
    store.save(changed, [&](bool saved, const QString&) { ok = saved; });
    clock.advance(0);
    // A hold would have refused this save, so its success shows that the early failed reads left
    // nothing behind.
    EXPECT_TRUE(ok);
    EXPECT_EQ(read(), changed.toOrderedJson().toCompactJson());
}

// A child saves in a loop and is killed at random moments: the file must always be one whole
// configuration, never torn or mixed.
TEST_F(ConfigStoreTest, AKillDuringSaveNeverLeavesATornFile) {
    const QString child = QStringLiteral(QUILLARENE_HELPER_DIR "/config_save_child");
    int checked = 0;
    // All rounds share one path, so a later child replaces a file from an earlier round and a kill
    // can hit that replacement too.
    for (int round = 0; round < 60; ++round) {
        QProcess p;
        p.start(child, {path()});
        ASSERT_TRUE(p.waitForStarted(5000));
        // Wait for a first save now and then, so both early and late kills happen.
        if (round % 2 == 0) p.waitForReadyRead(5000);
        // The upper bound is exclusive, so the random value lies between 1 and 24.
        test::spinFor(QRandomGenerator::global()->bounded(1, 25));
        p.kill();
        ASSERT_TRUE(p.waitForFinished(5000));
        // A kill before the very first save leaves no file, which is allowed; only a file that
        // exists must be whole.
        if (!QFile::exists(path())) continue;
        const QByteArray text = read();
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
        ASSERT_EQ(err.error, QJsonParseError::NoError) << "round " << round << ": " << text.size();
        const auto c = AgentConfig::fromJson(doc.object(), "h");
        ASSERT_TRUE(c);
        // The number after "PC-" fixes how many apps belong to that save: "PC-73" must have 73 %
        // 50 + 1 = 24. Valid JSON with parts of two saves would break this match.
        const int i = c->name.mid(3).toInt();
        EXPECT_EQ(c->apps.size(), i % 50 + 1) << "round " << round;
        ++checked;
    }
    // Makes sure enough rounds reached the checks; if the child never saved, every round would be
    // skipped and the test would prove nothing.
    EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace quillarene
