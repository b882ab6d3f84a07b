/*
 * Runs whole talk installations against a fake cloud, a clock moved by hand and a fake process
 * runner, with the files in a temporary folder. The cloud serves a manifest signed with the
 * fixture's key; the installer checks it, downloads the setup, compares its hash and runs it. Its
 * callbacks fill steps, result and answered in the fixture. The failure tests bend one link of
 * that chain and compare the error code that comes back. Because these members outlive a single
 * installation, answered must be false again before a test starts another one.
 */
#include "core/talk/talk_installer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "support/ed25519_signer.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/fake_process_runner.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::CloudAnswer;

const QString kManifest = QStringLiteral("/desktop/talk-latest.json");

// The fixed seed gives the same bytes for a size on every run, so hashes and failures can be
// reproduced.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator gen(7);
    for (char& c : bytes) c = static_cast<char>(gen.bounded(256));
    return bytes;
}

QString shaOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// One progress report. The defaulted comparison lets a test check a whole sequence of reports as a
// vector.
struct Step {
    QString stage;
    int percent;
    bool operator==(const Step&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a mismatch prints as "downloading 50" and
// not as raw bytes.
void PrintTo(const Step& s, std::ostream* os) { *os << s.stage.toStdString() << ' ' << s.percent; }

class TalkInstallerTest : public ::testing::Test {
protected:
    TalkInstallerTest() {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(cloud.listen());
        // The setup program: records what it saw of its own file.
        runner.answerWhen(
            [](const QString& program, const QStringList&) {
                return program.endsWith(QStringLiteral(".exe"));
            },
            [this](const QString& program, const QStringList&) {
                // A missing file is recorded as -1, while the initial -2 means that no setup was
                // run. setupResult is read when the setup runs, so a test can change it between
                // two installations.
                setupSeen = QFile(program).exists() ? QFile(program).size() : -1;
                return setupResult;
            });
    }

    QString plugins() const { return QDir(data.path()).filePath("plugins"); }
    QString setupUrl(const QString& name = "talk-setup.exe") const {
        return cloud.baseUrl() + "/desktop/" + name;
    }
    QString signatureFor(const QString& version, const QString& sha,
                         const test::Ed25519Signer& by) const {
        // The text is put together here and not taken from TalkManifest, so a change of the signed
        // format on one side makes the tests fail. The hash is lowered first, whatever case the
        // manifest uses.
        const QByteArray text = ("quillarene-talk|" + version + "|" + sha.toLower()).toUtf8();
        return QString::fromLatin1(by.sign(text).toBase64());
    }

    // A manifest signed by signer unless the members say otherwise.
    QJsonObject manifestFor(const QByteArray& setup, const QString& version = "1.4.2") const {
        const QString sha = shaOf(setup);
        // The signature covers the version and the hash but not url or size. A test can therefore
        // change or remove those two afterwards and still have a manifest with a fitting
        // signature.
        return QJsonObject{{"version", version},
                           {"url", setupUrl()},
                           {"sha256", sha},
                           {"size", double(setup.size())},
                           {"signature", signatureFor(version, sha, signer)}};
    }
    // Sets the answers for both requests. A test that wants another answer for the setup file must
    // set it after this call, or it is overwritten.
    void serve(const QJsonObject& manifest, const QByteArray& setup) {
        cloud.answer(
            "GET", kManifest,
            CloudAnswer::json(200, QJsonDocument(manifest).toJson(QJsonDocument::Compact)));
        CloudAnswer file{200, setup, QByteArray("application/octet-stream")};
        cloud.answer("GET", "/desktop/talk-setup.exe", file);
    }

    // The options and callbacks point into the fixture, so the installer must not outlive it. A
    // small maxBytes lets the limit be tested with a few thousand bytes.
    std::unique_ptr<TalkInstaller> makeInstaller(qint64 maxBytes = TalkInstaller::kMaxBytes) {
        TalkInstaller::Options options;
        options.dataDir = [this] { return data.path(); };
        options.apiBase = cloud.baseUrl();
        options.publicKey = signer.publicKey();
        options.maxBytes = maxBytes;
        return std::make_unique<TalkInstaller>(options, clock, runner);
    }

    // Starts an installation; finished() tells when it answered.
    void begin(TalkInstaller& installer) {
        // Nothing is reset here: steps grows from one installation to the next, and answered keeps
        // its old value until the caller clears it.
        installer.install(
            [this](const QString& stage, int pct) {
                steps.push_back({stage, pct});
            },
            nullptr,
            [this](std::optional<TalkInstallResult> r) {
                result = r;
                answered = true;
            });
    }
    // Uses a fresh installer and runs the event loop until it answers, for at most 15 s. With
    // answered still true from an earlier run, the wait would end at once and return the old
    // result.
    std::optional<TalkInstallResult> install(qint64 maxBytes = TalkInstaller::kMaxBytes) {
        auto installer = makeInstaller(maxBytes);
        begin(*installer);
        EXPECT_TRUE(test::waitUntil([this] { return answered; }, 15000));
        return result;
    }
    // An empty result becomes the text "(passed on)", which equals none of the error codes, so it
    // cannot be mistaken for an installation that answered with one.
    std::optional<QString> errorOf(const std::optional<TalkInstallResult>& r) const {
        return r ? r->error : std::optional<QString>("(passed on)");
    }

    QTemporaryDir data;
    test::FakeCloud cloud;
    test::FakeClock clock;
    test::FakeProcessRunner runner;
    test::Ed25519Signer signer;
    ProcessResult setupResult = test::finishedWith("", 0);
    qint64 setupSeen = -2;
    std::vector<Step> steps;
    std::optional<TalkInstallResult> result;
    bool answered = false;
};

TEST_F(TalkInstallerTest, InstallsASignedAndHashedSetupSilently) {
    // The 17 extra bytes make 3,145,745, which is no multiple of a larger power of two, so a last,
    // partly filled block is covered too.
    const QByteArray setup = randomBytes(3 * 1024 * 1024 + 17);
    serve(manifestFor(setup), setup);

    EXPECT_EQ(install(), TalkInstallResult::installed("1.4.2"));

    const QString setupFile = QDir::toNativeSeparators(plugins() + "/talk-setup-1.4.2.exe");
    ASSERT_EQ(runner.calls().size(), 1);
    const auto& call = runner.calls().front();
    EXPECT_EQ(call.program, setupFile);
    EXPECT_EQ(call.arguments,
              (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CURRENTUSER"}));
    // Waited for at most 480 s, and never killed.
    EXPECT_EQ(call.timeoutMs, 480000);
    EXPECT_FALSE(call.killOnTimeout);
    // The setup ran from its whole, renamed file; afterwards nothing is left.
    EXPECT_EQ(setupSeen, setup.size());
    EXPECT_FALSE(QFile::exists(setupFile));
    EXPECT_FALSE(QFile::exists(setupFile + ".part"));

    // Guards the indexes counted from the end below. Five is the least: manifest 0, downloading 0,
    // downloading 100, verifying 100 and installing 100.
    ASSERT_GE(steps.size(), 5u);
    EXPECT_EQ(steps[0], (Step{"manifest", 0}));
    EXPECT_EQ(steps[1], (Step{"downloading", 0}));
    EXPECT_EQ(steps[steps.size() - 3], (Step{"downloading", 100}));
    EXPECT_EQ(steps[steps.size() - 2], (Step{"verifying", 100}));
    EXPECT_EQ(steps.back(), (Step{"installing", 100}));
    // Covers the download reports after the first, up to index size - 3. With seven steps that is
    // 2, 3 and 4, leaving 5 and 6 for verifying and installing. Adding 2 on the left avoids
    // subtracting from an unsigned size.
    for (size_t i = 2; i + 2 < steps.size(); ++i) {
        EXPECT_EQ(steps[i].stage, "downloading");
        EXPECT_GT(steps[i].percent, steps[i - 1].percent);  // each new percentage once
    }
}

TEST_F(TalkInstallerTest, VersionsOfTwoToFourNumbersAndUpperCaseHashesPass) {
    const QByteArray setup = randomBytes(5000);
    // Two and four numbers are the ends of the accepted range; the bad manifests below try one and
    // five.
    for (const QString version : {"1.2", "1.2.3", "1.2.3.4"}) {
        SCOPED_TRACE(version.toStdString());
        QJsonObject m = manifestFor(setup, version);
        // The signed text always carries the hash in lower case.
        m["sha256"] = shaOf(setup).toUpper();
        serve(m, setup);
        answered = false;
        EXPECT_EQ(install(), TalkInstallResult::installed(version));
    }
}

// Each way a manifest fails, with the code it gives; none of them downloads anything.
TEST_F(TalkInstallerTest, BadManifestsFailBeforeAnyDownload) {
    const QByteArray setup = randomBytes(4000);
    const QString sha = shaOf(setup);
    const test::Ed25519Signer stranger;
    struct Case {
        const char* name;
        // Applied after signing, and the manifest is not signed again. Version "1" thus no longer
        // fits its signature either, yet the expected code is "manifest": the form of the members
        // is judged before the signature.
        std::function<void(QJsonObject&)> change;
        const char* code;
    };
    // The trailing newline is a case of its own because a regular expression's $ also matches just
    // before a final newline. The wrong addresses leave the signature fitting, so the address
    // check alone has to refuse them.
    const std::vector<Case> cases = {
        {"one number", [](QJsonObject& m) { m["version"] = "1"; }, "manifest"},
        {"five numbers", [](QJsonObject& m) { m["version"] = "1.2.3.4.5"; }, "manifest"},
        {"leading letter", [](QJsonObject& m) { m["version"] = "v1.2"; }, "manifest"},
        {"trailing newline", [](QJsonObject& m) { m["version"] = "1.2\n"; }, "manifest"},
        {"version not text", [](QJsonObject& m) { m["version"] = 12; }, "manifest"},
        {"no url", [](QJsonObject& m) { m.remove("url"); }, "manifest"},
        {"other host",
         [](QJsonObject& m) { m["url"] = "http://elsewhere.example/desktop/talk-setup.exe"; },
         "manifest"},
        {"outside the folder",
         [this](QJsonObject& m) { m["url"] = cloud.baseUrl() + "/files/talk-setup.exe"; },
         "manifest"},
        {"short hash", [](QJsonObject& m) { m["sha256"] = "abc"; }, "manifest"},
        {"no signature", [](QJsonObject& m) { m.remove("signature"); }, "manifest"},
        {"signed by another key",
         [&](QJsonObject& m) { m["signature"] = signatureFor("1.4.2", sha, stranger); },
         "signature"},
        {"signed for another version",
         [&](QJsonObject& m) { m["signature"] = signatureFor("1.4.3", sha, signer); }, "signature"},
        {"signature not Base64", [](QJsonObject& m) { m["signature"] = "%%%"; }, "signature"},
        {"size over the limit",
         [](QJsonObject& m) { m["size"] = double(TalkInstaller::kMaxBytes + 1); }, "manifest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject m = manifestFor(setup);
        c.change(m);
        serve(m, setup);
        answered = false;
        EXPECT_EQ(errorOf(install()), QString(c.code));
    }
    // The cloud and the runner are shared by all cases, so a download or a started setup in any
    // one of them shows up here.
    EXPECT_EQ(cloud.count("GET", "/desktop/talk-setup.exe"), 0);
    EXPECT_TRUE(runner.calls().isEmpty());
}

TEST_F(TalkInstallerTest, ManifestAnswersThatAreNotAManifest) {
    // The rows are a failing status with a readable JSON object, a body that is not JSON, and
    // valid JSON that is not an object.
    for (const auto& [status, body] : std::vector<std::pair<int, QByteArray>>{
             {500, R"({"message":"down"})"}, {200, "not json"}, {200, "[1,2]"}}) {
        SCOPED_TRACE(body.toStdString());
        cloud.answer("GET", kManifest, CloudAnswer::json(status, body));
        answered = false;
        EXPECT_EQ(errorOf(install()), QString("manifest"));
    }
}

// A manifest answer that never ends is cut off once it passes 8 MiB, as the cloud's other
// answers are, and fails as a manifest: neither the 25 s nor the memory it would take are
// waited out.
TEST_F(TalkInstallerTest, AManifestAnswerThatNeverEndsIsCutOffAsABadManifest) {
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "with a length" : "without a length");
        CloudAnswer endless;
        // This is 1 TiB, far more than can arrive during the wait in install(), so the test passes
        // only if the installer breaks off by itself.
        endless.streamBytes = 1ll << 40;
        endless.noLength = !announced;
        cloud.answer("GET", kManifest, endless);
        answered = false;
        steps.clear();
        EXPECT_EQ(errorOf(install()), QString("manifest"));
        EXPECT_EQ(steps, (std::vector<Step>{{"manifest", 0}}));
        ASSERT_TRUE(test::waitUntil([&] { return !cloud.deliveries().isEmpty(); }));
        // The bound is 32 MiB and not 8, because the sender can fill socket buffers beyond what
        // the installer has read before it notices the end.
        EXPECT_LT(cloud.deliveries().last().sentBytes, 32ll << 20);
    }
    EXPECT_EQ(cloud.count("GET", "/desktop/talk-setup.exe"), 0);
}

TEST_F(TalkInstallerTest, DownloadFailuresAndAMismatchedHash) {
    const QByteArray setup = randomBytes(6000);
    const QString part = plugins() + "/talk-setup-1.4.2.exe.part";

    serve(manifestFor(setup), setup);
    cloud.answer("GET", "/desktop/talk-setup.exe", CloudAnswer::json(404, "{}"));
    EXPECT_EQ(errorOf(install()), QString("download"));

    // The connection ends before the announced length.
    CloudAnswer cut{200, setup.left(3000), QByteArray("application/octet-stream")};
    // Announces 6000 bytes, sends 3000 and then closes, so the failure comes from the missing half
    // and not from a time-out.
    cut.stallAnnouncing = setup.size();
    cut.cutShort = true;
    cloud.answer("GET", "/desktop/talk-setup.exe", cut);
    answered = false;
    EXPECT_EQ(errorOf(install()), QString("download"));
    EXPECT_TRUE(runner.calls().isEmpty());

    // Another file than the signed hash names: the partial file goes.
    QByteArray tampered = setup;
    // Flipping a single bit keeps the length at 6000, so a size check cannot notice it and only
    // the hash can.
    tampered[100] = char(tampered[100] ^ 1);
    serve(manifestFor(setup), tampered);
    answered = false;
    EXPECT_EQ(errorOf(install()), QString("sha"));
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_TRUE(runner.calls().isEmpty());
}

TEST_F(TalkInstallerTest, TheSetupsEndDecidesAndItsFileGoes) {
    const QByteArray setup = randomBytes(2000);
    serve(manifestFor(setup), setup);
    const QString setupFile = plugins() + "/talk-setup-1.4.2.exe";

    setupResult = test::finishedWith("", 3);
    EXPECT_EQ(errorOf(install()), QString("install"));
    EXPECT_FALSE(QFile::exists(setupFile));

    // Still running after 480 s: left alone, and so is its file.
    setupResult = test::timedOut();
    answered = false;
    // A time-out answers "download", unlike a setup that ended with a non-zero exit code, which
    // answers "install".
    EXPECT_EQ(errorOf(install()), QString("download"));
    EXPECT_TRUE(QFile::exists(setupFile));

    // A setup that cannot start is a failure the caller sorts.
    setupResult = test::notStarted();
    answered = false;
    // Here the answer itself is an empty result, without an error code; answered shows that the
    // callback did run.
    const auto r = install();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(r.has_value());
}

TEST_F(TalkInstallerTest, AFolderThatCannotBeMadeIsAnInstallFailure) {
    const QByteArray setup = randomBytes(2000);
    serve(manifestFor(setup), setup);
    QFile blocker(plugins());  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(errorOf(install()), QString("install"));
}

TEST_F(TalkInstallerTest, TheSizeLimitHoldsExactlyWithoutAnyLengthGiven) {
    constexpr qint64 limit = 5000;
    // The limit is inclusive: 5000 bytes pass and 5001 fail. With neither a size member nor a
    // length header, the installer has to count the bytes as they arrive. Both files match their
    // signed hash, so only the count can refuse the larger one.
    for (const qint64 size : {limit, limit + 1}) {
        SCOPED_TRACE(size);
        const QByteArray setup = randomBytes(size);
        QJsonObject m = manifestFor(setup);
        m.remove("size");
        serve(m, setup);
        CloudAnswer file{200, setup, QByteArray("application/octet-stream")};
        file.noLength = true;
        cloud.answer("GET", "/desktop/talk-setup.exe", file);
        answered = false;
        steps.clear();
        const auto r = install(limit);
        if (size == limit) {
            EXPECT_EQ(r, TalkInstallResult::installed("1.4.2"));
            // Nothing to count against: 0 until the end.
            EXPECT_EQ(
                steps,
                (std::vector<Step>{
                    {"manifest", 0}, {"downloading", 0}, {"verifying", 100}, {"installing", 100}}));
        } else {
            EXPECT_EQ(errorOf(r), QString("manifest"));
        }
    }
}

TEST_F(TalkInstallerTest, TimeOutsOfTheManifestAndTheDownloadHead) {
    cloud.answer("GET", kManifest, CloudAnswer{.hang = true});
    auto installer = makeInstaller();
    begin(*installer);
    // The request must have reached the cloud before the clock moves; otherwise the time could
    // pass before the time-out is running.
    ASSERT_TRUE(test::waitUntil([&] { return cloud.count("GET", kManifest) == 1; }));
    clock.advance(24'999);
    // Gives the event loop a moment, so that a time-out firing 1 ms early would be seen by the
    // next check.
    test::spinFor(20);
    EXPECT_FALSE(answered);
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    // A manifest that does not come in time is a "download" failure, whereas one that comes but is
    // unusable is "manifest".
    EXPECT_EQ(errorOf(result), QString("download"));

    const QByteArray setup = randomBytes(2000);
    serve(manifestFor(setup), setup);
    cloud.answer("GET", "/desktop/talk-setup.exe", CloudAnswer{.hang = true});
    answered = false;
    begin(*installer);
    ASSERT_TRUE(
        test::waitUntil([&] { return cloud.count("GET", "/desktop/talk-setup.exe") == 1; }));
    clock.advance(30'000);
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_EQ(errorOf(result), QString("download"));
}

// A head that came in time does not let the body take forever: 30 s without a byte ends it.
TEST_F(TalkInstallerTest, ADownloadThatFallsSilentEndsAfterThirtySeconds) {
    const QByteArray setup = randomBytes(2000);
    serve(manifestFor(setup), setup);
    CloudAnswer stalled{200, setup.left(1000), QByteArray("application/octet-stream")};
    stalled.stallAnnouncing = setup.size();
    cloud.answer("GET", "/desktop/talk-setup.exe", stalled);
    auto installer = makeInstaller();
    begin(*installer);
    // 1000 of 2000 bytes give 50 percent, which proves that the first half has arrived. The clock
    // has not moved so far, so the silence is measured from here.
    ASSERT_TRUE(test::waitUntil([&] {
        return !steps.empty() && steps.back() == Step{"downloading", 50};
    }));
    clock.advance(29'999);
    test::spinFor(20);
    EXPECT_FALSE(answered);
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_EQ(errorOf(result), QString("download"));
    // The partial file stays for the next attempt to replace.
    EXPECT_EQ(QFile(plugins() + "/talk-setup-1.4.2.exe.part").size(), 1000);
}

TEST(TalkManifest, BuiltInKeyAndSignedText) {
    // An Ed25519 public key is 32 raw bytes.
    EXPECT_EQ(TalkInstaller::builtInPublicKey().size(), 32);
    // Fifteen characters of "quillarene-talk" and the bar that follows them.
    EXPECT_EQ(TalkInstaller::kSignedPrefix.size(), 16);
    TalkManifest m;
    m.version = "2.0.1";
    // Upper case on purpose: signedText() has to lower the hash, or signatures made over the
    // lower-case form would not match.
    m.sha256 = QString(64, 'A');
    EXPECT_EQ(m.signedText(), "quillarene-talk|2.0.1|" + QByteArray(64, 'a'));
}

}  // namespace
}  // namespace quillarene
