#include "music/stream_player.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <optional>

#include "core/cloud/music_proxy.h"
#include "music/music_texts.h"
#include "support/audio_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/test_ca.h"
#include "support/wait.h"

namespace quillarene {
namespace {

using test::CloudAnswer;

StreamMusicPlayer::Options silent() {
    StreamMusicPlayer::Options o;
    o.audioOutput = "null";
    return o;
}

struct Player : ::testing::Test {
    test::FakeClock clock;
    test::FakeCloud web;
    std::unique_ptr<StreamMusicPlayer> player;
    void SetUp() override {
        configureMusicProxy(std::nullopt, std::nullopt);
        ASSERT_FALSE(test::fiveSecondMp3().isEmpty());
        ASSERT_TRUE(web.listen());
        CloudAnswer mp3{200, test::fiveSecondMp3(), QByteArray("audio/mpeg")};
        web.answer("GET", "/tone.mp3", mp3);
        player = std::make_unique<StreamMusicPlayer>(clock, silent());
    }
    void TearDown() override {
        player.reset();
        configureMusicProxy(std::nullopt, std::nullopt);
    }
    bool load(const QString& url) {
        bool done = false;
        player->setUrl(url, [&] { done = true; });
        EXPECT_TRUE(test::waitUntil([&] { return done; }, 15000)) << url.toStdString();
        return player->ready();
    }
    void step(void (StreamMusicPlayer::*op)(MusicPlayer::Done)) {
        bool done = false;
        (player.get()->*op)([&] { done = true; });
        EXPECT_TRUE(test::waitUntil([&] { return done; }, 5000));
    }
};

TEST_F(Player, PlaysTheToneToItsEndOnceAndSeeks) {
    QSignalSpy completions(player.get(), &MusicPlayer::completed);
    QSignalSpy failures(player.get(), &MusicPlayer::failed);
    EXPECT_FALSE(player->position().has_value());
    ASSERT_TRUE(load(web.baseUrl() + "/tone.mp3"));
    // Loaded paused: nothing moves until play.
    test::spinFor(300);
    EXPECT_LE(player->position().value_or(0), 50);
    step(&StreamMusicPlayer::play);
    QElapsedTimer wall;
    wall.start();
    ASSERT_TRUE(test::waitUntil([&] { return player->position().value_or(0) > 0; }));
    const qint64 p0 = *player->position();
    const qint64 w0 = wall.elapsed();
    test::spinFor(1500);
    const qint64 advanced = player->position().value_or(0) - p0;
    const qint64 passed = wall.elapsed() - w0;
    EXPECT_GT(advanced, passed / 2);  // about one second per second
    EXPECT_LT(advanced, passed * 2);
    ASSERT_TRUE(test::waitUntil([&] { return completions.size() == 1; }, 10000));
    const qint64 total = wall.elapsed();
    EXPECT_GT(total, 3000);
    test::spinFor(500);
    EXPECT_EQ(completions.size(), 1);
    EXPECT_EQ(failures.size(), 0);

    // Loaded again, a seek lands where it was sent.
    ASSERT_TRUE(load(web.baseUrl() + "/tone.mp3"));
    bool sought = false;
    player->seek(3000, [&] { sought = true; });
    ASSERT_TRUE(test::waitUntil([&] { return sought; }));
    step(&StreamMusicPlayer::play);
    ASSERT_TRUE(test::waitUntil([&] { return player->position().value_or(0) >= 2900; }));
    step(&StreamMusicPlayer::stop);
    EXPECT_FALSE(player->position().has_value());
    EXPECT_TRUE(test::waitUntil([&] { return player->idle(); }));
}

// Played on an output that cannot open, the stream fails aloud instead of playing silently for
// ever; the same stream on the null output (the control) plays to its end.
TEST_F(Player, AnOutputThatCannotOpenIsAFailureNotAnEndlessPlay) {
    for (const bool dead : {true, false}) {
        SCOPED_TRACE(dead ? "dead output" : "null output");
        std::optional<test::DeadAudioOutput> env;
        StreamMusicPlayer::Options options = silent();
        if (dead) {
            env.emplace();
            options.audioOutput = test::DeadAudioOutput::audioOutput();
        }
        player.reset();
        player = std::make_unique<StreamMusicPlayer>(clock, options);
        QSignalSpy completions(player.get(), &MusicPlayer::completed);
        QSignalSpy failures(player.get(), &MusicPlayer::failed);
        bool done = false;
        const quint64 id = player->setUrl(web.baseUrl() + "/tone.mp3", [&] { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return done; }, 15000));
        step(&StreamMusicPlayer::play);
        ASSERT_TRUE(
            test::waitUntil([&] { return completions.size() + failures.size() > 0; }, 15000));
        test::spinFor(300);
        if (dead) {
            ASSERT_EQ(failures.size(), 1);
            EXPECT_EQ(failures[0][0].toULongLong(), id);
            EXPECT_EQ(failures[0][1].toString(), texts::musicCannotPlay);
            EXPECT_EQ(completions.size(), 0);
            EXPECT_FALSE(player->ready());
            EXPECT_FALSE(player->position().has_value());
        } else {
            EXPECT_EQ(completions.size(), 1);
            EXPECT_EQ(failures.size(), 0);
        }
    }
}

TEST_F(Player, PlayBeforeAnyLoadDoesNothing) {
    QSignalSpy failures(player.get(), &MusicPlayer::failed);
    step(&StreamMusicPlayer::play);
    test::spinFor(100);
    EXPECT_EQ(failures.size(), 0);
    EXPECT_EQ(player->mpvLoads(), 0);
}

TEST_F(Player, AHangingRelayFallsBackToTheDirectAddress) {
    test::FakeCloud relay;
    relay.serveTls(test::testCa().serverCertificate, test::testCa().serverKey);
    ASSERT_TRUE(relay.listen());
    CloudAnswer hang;
    hang.hang = true;
    relay.handler = [hang](const test::CloudRequest&) { return std::optional<CloudAnswer>(hang); };
    configureMusicProxy(relay.baseUrl(), QString("k"));
    QSignalSpy failures(player.get(), &MusicPlayer::failed);
    bool done = false;
    player->setUrl(web.baseUrl() + "/tone.mp3", [&] { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return relay.requests().size() == 1; }, 10000));
    EXPECT_TRUE(relay.requests()[0].path.startsWith("/p?u=http%3A%2F%2F127.0.0.1"));
    EXPECT_TRUE(web.requests().isEmpty());
    test::spinFor(200);
    EXPECT_FALSE(done);
    clock.advance(20000);
    ASSERT_TRUE(test::waitUntil([&] { return done; }, 10000));
    EXPECT_TRUE(player->ready());
    EXPECT_EQ(player->mpvLoads(), 2);
    test::spinFor(100);
    EXPECT_EQ(failures.size(), 0);
}

TEST_F(Player, EveryCandidateFailingPublishesOneText) {
    test::FakeCloud relay;
    relay.serveTls(test::testCa().serverCertificate, test::testCa().serverKey);
    ASSERT_TRUE(relay.listen());  // unscripted: 404
    configureMusicProxy(relay.baseUrl(), QString("k"));
    QSignalSpy failures(player.get(), &MusicPlayer::failed);
    const quint64 id = player->setUrl(web.baseUrl() + "/missing.mp3", {});
    ASSERT_TRUE(test::waitUntil([&] { return failures.size() >= 1; }, 15000));
    test::spinFor(300);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0][0].toULongLong(), id);
    EXPECT_EQ(failures[0][1].toString(), texts::musicCannotLoad);
    EXPECT_FALSE(player->ready());
    EXPECT_EQ(player->mpvLoads(), 2);
    EXPECT_TRUE(test::waitUntil([&] { return player->idle(); }));
}

TEST_F(Player, OnlyHttpAddressesAreOpened) {
    QTemporaryDir dir;
    const QString local = test::fiveSecondMp3Path();
    web.answer("GET", "/list.m3u",
               CloudAnswer{200,
                           "#EXTM3U\n#EXTINF:5,local\n" + local.toUtf8() + "\nfile://" +
                               local.toUtf8() + "\n",
                           QByteArray("audio/x-mpegurl")});
    // A failing address must not start any outside downloader: watch for one on PATH.
    const QString marker = dir.filePath("started");
    for (const char* name : {"youtube-dl", "yt-dlp"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + ":" + oldPath);
    player.reset();
    player = std::make_unique<StreamMusicPlayer>(clock, silent());
    QSignalSpy failures(player.get(), &MusicPlayer::failed);
    const QStringList refused{local, "file://" + local, "data:audio/mpeg;base64,SUQz",
                              "av://lavfi:sine=frequency=440", "edl://" + local};
    for (const QString& a : refused) EXPECT_FALSE(load(a)) << a.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return failures.size() == refused.size(); }));
    EXPECT_EQ(player->mpvLoads(), 0);  // none of them reached mpv
    EXPECT_FALSE(load(web.baseUrl() + "/list.m3u"));
    EXPECT_FALSE(load(web.baseUrl() + "/page-that-a-downloader-would-try"));
    ASSERT_TRUE(test::waitUntil([&] { return failures.size() == refused.size() + 2; }, 10000));
    test::spinFor(500);
    EXPECT_EQ(failures.size(), refused.size() + 2);
    EXPECT_FALSE(player->ready());
    EXPECT_FALSE(QFile::exists(marker));
    qputenv("PATH", oldPath);
}

}  // namespace
}  // namespace quillarene
