// The trailer view: which address plays, a clip that plays, the failures (no engine, a hung
// server, no picture by the start check, refused local addresses) and the error rule.
#include <QFileInfo>
#include <QSignalSpy>

#include "features/trailer/trailer_player.h"
#include "features/trailer/trailer_texts.h"
#include "trailer_rig.h"

namespace quillarene {
namespace {

using test::Clips;
using test::mp4Trailer;
using test::TrailerRig;
using test::waitUntil;

class TrailerViewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Clips::get().ok) << Clips::get().error.toStdString(); }
};

TEST(TrailerSource, TakesMp4ThenWebmThenHls) {
    struct Case {
        const char* mp4;
        const char* webm;
        const char* hls;
        const char* expected;
    };
    const Case cases[] = {
        {"https://a/t.mp4", "https://a/t.webm", "https://a/t.m3u8", "https://a/t.mp4"},
        {nullptr, "https://a/t.webm", "https://a/t.m3u8", "https://a/t.webm"},
        {nullptr, nullptr, "https://a/t.m3u8", "https://a/t.m3u8"},
        {"https://a/t.mp4", nullptr, "https://a/t.m3u8", "https://a/t.mp4"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        QVariantMap trailer{{QStringLiteral("hls"), QVariant::fromValue(nullptr)}};
        if (c.mp4) trailer[QStringLiteral("mp4")] = QString::fromLatin1(c.mp4);
        if (c.webm) trailer[QStringLiteral("webm")] = QString::fromLatin1(c.webm);
        if (c.hls) trailer[QStringLiteral("hls")] = QString::fromLatin1(c.hls);
        EXPECT_EQ(trailerSourceOf(trailer), QString::fromLatin1(c.expected)) << c.expected;
    }
}

TEST(TrailerAddress, OnlyWebAddressesPlay) {
    const std::pair<const char*, bool> cases[] = {
        {"https://cdn.example/t.mp4", true},   {"HTTP://cdn.example/t.mp4", true},
        {"file:///tmp/t.mp4", false},          {"/tmp/t.mp4", false},
        {"\\\\server\\share\\t.mp4", false},   {"//server/share/t.mp4", false},
        {"data:video/mp4;base64,AAAA", false}, {"C:\\games\\t.mp4", false},
        {" https://cdn.example/t.mp4", false}, {"", false},
    };
    for (const auto& [address, web] : cases)
        EXPECT_EQ(isTrailerWebAddress(QString::fromLatin1(address)), web) << address;
}

TEST_F(TrailerViewTest, Mp4PlaysAndKeepsPlayingPastTheStartCheck) {
    TrailerRig rig;
    ASSERT_TRUE(rig.scene->ok()) << rig.scene->error.toStdString();
    EXPECT_TRUE(rig.overlayShown());
    rig.play(mp4Trailer(rig.server.url(QStringLiteral("/files/colour.mp4"))));
    ASSERT_TRUE(rig.form()->playing());
    EXPECT_FALSE(rig.overlayShown());
    EXPECT_TRUE(waitUntil([&] { return rig.centreNear(Clips::mp4Colour()); }, 5000))
        << std::hex << rig.centre();
    // The picture size is known, so the start check passes at 20 s.
    rig.clock.advance(TrailerVideoSurface::kStartCheckMs);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.form()->failed());
    EXPECT_TRUE(rig.centreNear(Clips::mp4Colour()));
    ASSERT_NE(rig.player(), nullptr);
    EXPECT_EQ(rig.player()->videoWidth().value_or(0), 320);
    // Opened paused, then started right after the open.
    EXPECT_FALSE(rig.player()->paused());
    EXPECT_TRUE(rig.player()->refused().isEmpty());
}

TEST_F(TrailerViewTest, WebmIsChosenOverHls) {
    TrailerRig rig;
    ASSERT_TRUE(rig.scene->ok());
    const QString webm = rig.server.url(QStringLiteral("/files/green.webm"));
    rig.play({{QStringLiteral("webm"), webm},
              {QStringLiteral("hls"), rig.server.url(QStringLiteral("/hang/list.m3u8"))}});
    EXPECT_EQ(rig.form()->source(), webm);
    EXPECT_TRUE(waitUntil([&] { return rig.centreNear(Clips::webmColour()); }, 5000))
        << std::hex << rig.centre();
    EXPECT_EQ(rig.server.requests(QStringLiteral("/hang/list.m3u8")), 0);
    EXPECT_FALSE(rig.form()->failed());
}

TEST_F(TrailerViewTest, HungServerFailsByTheNetworkTimeout) {
    TrailerRig rig;
    ASSERT_TRUE(rig.scene->ok());
    rig.play(mp4Trailer(rig.server.url(QStringLiteral("/hang/colour.mp4"))));
    // The fake clock stands still: the player's own time-out ends it, not the start check.
    EXPECT_TRUE(waitUntil([&] { return rig.form()->failed(); }, 6000));
    EXPECT_EQ(rig.server.requests(QStringLiteral("/hang/colour.mp4")), 1);
    EXPECT_TRUE(rig.overlayShown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rig.host()->surface(), nullptr);
}

TEST_F(TrailerViewTest, AudioOnlyClipFailsAtTheStartCheck) {
    TrailerRig rig;
    ASSERT_TRUE(rig.scene->ok());
    rig.play(mp4Trailer(rig.server.url(QStringLiteral("/files/voice.mp4"))));
    ASSERT_NE(rig.player(), nullptr);
    // It plays (sound only) without any error.
    ASSERT_TRUE(waitUntil([&] { return rig.player()->position() > 0.3; }, 5000));
    EXPECT_FALSE(rig.form()->failed());
    rig.clock.advance(TrailerVideoSurface::kStartCheckMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.form()->failed());
    rig.clock.advance(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.form()->failed());
    EXPECT_TRUE(rig.overlayShown());
}

TEST_F(TrailerViewTest, ErrorEventsWithoutTextDoNotFail) {
    TrailerRig rig;
    ASSERT_TRUE(rig.scene->ok());
    rig.play(mp4Trailer(rig.server.url(QStringLiteral("/files/colour.mp4"))));
    ASSERT_NE(rig.player(), nullptr);
    for (const char* blank : {"", " ", "\n\t "}) {
        emit rig.player()->error(QString::fromLatin1(blank));
        QCoreApplication::processEvents();
        EXPECT_FALSE(rig.form()->failed()) << '"' << blank << '"';
    }
    emit rig.player()->error(QStringLiteral("decoder broke"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.form()->failed());
}

TEST_F(TrailerViewTest, LocalFileAddressIsRefused) {
    TrailerRig rig;
    ASSERT_TRUE(rig.scene->ok());
    const QString local = QUrl::fromLocalFile(Clips::get().path(Clips::kMp4)).toString();
    QStringList refused;
    QObject::connect(rig.host(), &TrailerSurfaceHost::surfaceChanged, [&] {
        if (TrailerPlayer* player = rig.player())
            QObject::connect(player, &TrailerPlayer::error,
                             [&refused, player] { refused = player->refused(); });
    });
    rig.play(mp4Trailer(local));
    EXPECT_TRUE(waitUntil([&] { return rig.form()->failed(); }, 3000));
    EXPECT_EQ(refused, QStringList{local});
    EXPECT_FALSE(rig.centreNear(Clips::mp4Colour()));
}

TEST_F(TrailerViewTest, RemotePlaylistNamingLocalFilesIsRefused) {
    TrailerRig rig;
    ASSERT_TRUE(rig.scene->ok());
    const QString path = Clips::get().path(Clips::kMp4);
    const QString local = QUrl::fromLocalFile(path).toString();
    rig.server.setText(QStringLiteral("list.m3u"),
                       "#EXTM3U\n" + path.toUtf8() + "\n" + local.toUtf8() + "\n",
                       "audio/x-mpegurl");
    QStringList refused;
    QObject::connect(rig.host(), &TrailerSurfaceHost::surfaceChanged, [&] {
        if (TrailerPlayer* player = rig.player())
            QObject::connect(player, &TrailerPlayer::error,
                             [&refused, player] { refused = player->refused(); });
    });
    rig.play(mp4Trailer(rig.server.url(QStringLiteral("/text/list.m3u"))));
    bool showedLocal = false;
    EXPECT_TRUE(waitUntil(
        [&] {
            showedLocal = showedLocal || rig.centreNear(Clips::mp4Colour());
            return rig.form()->failed();
        },
        5000));
    EXPECT_EQ(rig.server.requests(QStringLiteral("/text/list.m3u")), 1);
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_EQ(refused.first(), path);
    // Nothing of the local clip ever reached the screen.
    for (int i = 0; i < 10; ++i) {
        showedLocal = showedLocal || rig.centreNear(Clips::mp4Colour());
        test::spinFor(50);
    }
    EXPECT_FALSE(showedLocal);
}

TEST_F(TrailerViewTest, WithoutEngineTheMessageShowsAfterTheNextFrame) {
    TrailerRig rig(false);
    ASSERT_TRUE(rig.scene->ok());
    rig.play(mp4Trailer(QStringLiteral("https://cdn.example/t.mp4")));
    EXPECT_TRUE(rig.form()->playing());
    EXPECT_TRUE(waitUntil([&] { return rig.form()->failed(); }, 2000));
    EXPECT_TRUE(rig.overlayShown());
    auto* message = test::Scene::findItem(rig.view(), QStringLiteral("trailer-failed"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->property("text").toString(), trailer_texts::failed());
    // A failed overlay takes no clicks.
    QTest::mouseClick(rig.scene->window, Qt::LeftButton, {}, QPoint(320, 180));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.form()->failed());
    EXPECT_EQ(rig.host()->surface(), nullptr);
}

TEST_F(TrailerViewTest, ComingBackToTheSlotShowsThePlayButtonAgain) {
    TrailerRig rig(false);
    ASSERT_TRUE(rig.scene->ok());
    const QVariantMap trailer = mp4Trailer(QStringLiteral("https://cdn.example/t.mp4"));
    QTest::mouseClick(rig.scene->window, Qt::LeftButton, {}, QPoint(320, 180));
    EXPECT_FALSE(rig.form()->playing());  // no trailer yet: nothing to play
    rig.setTrailer(trailer);
    QTest::mouseClick(rig.scene->window, Qt::LeftButton, {}, QPoint(320, 180));
    EXPECT_TRUE(rig.form()->playing());
    ASSERT_TRUE(waitUntil([&] { return rig.form()->failed(); }, 2000));
    rig.setSlot(false);
    rig.setSlot(true);
    rig.setTrailer(trailer);
    EXPECT_FALSE(rig.form()->failed());
    EXPECT_FALSE(rig.form()->playing());
    auto* button = test::Scene::findItem(rig.view(), QStringLiteral("trailer-play-button"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
}

TEST_F(TrailerViewTest, AnotherTrailerStartsAgainAtItsPoster) {
    TrailerRig rig(false);
    ASSERT_TRUE(rig.scene->ok());
    rig.play(mp4Trailer(QStringLiteral("https://cdn.example/a.mp4")));
    ASSERT_TRUE(waitUntil([&] { return rig.form()->failed(); }, 2000));
    // The same address again changes nothing; another one resets the view.
    rig.setTrailer(mp4Trailer(QStringLiteral("https://cdn.example/a.mp4")));
    EXPECT_TRUE(rig.form()->failed());
    rig.setTrailer(mp4Trailer(QStringLiteral("https://cdn.example/b.mp4")));
    EXPECT_FALSE(rig.form()->failed());
    EXPECT_FALSE(rig.form()->playing());
}

TEST_F(TrailerViewTest, PosterFallsBackInOrderToBlack) {
    TrailerRig rig(false);
    ASSERT_TRUE(rig.scene->ok());
    // The trailer first: fallbacks alone would show their first poster, and whether that
    // request left before the trailer's poster replaced it is up to the network thread.
    QVariantMap trailer = mp4Trailer(QStringLiteral("https://cdn.example/t.mp4"));
    trailer[QStringLiteral("poster")] = rig.server.url(QStringLiteral("/files/gone.png"));
    rig.setTrailer(trailer);
    rig.view()->setProperty("fallbackPosters",
                            QStringList{rig.server.url(QStringLiteral("/files/missing.png")),
                                        rig.server.url(QStringLiteral("/files/poster.png"))});
    EXPECT_EQ(rig.form()->posterAddresses().size(), 3);
    // Under the 32 % overlay: the poster colour, darkened.
    const QColor dim(Clips::posterColour().red() * 68 / 100,
                     Clips::posterColour().green() * 68 / 100,
                     Clips::posterColour().blue() * 68 / 100);
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage image = rig.scene->window->grabWindow();
            const QRgb at = image.pixel(40, 300);
            return std::abs(qRed(at) - dim.red()) <= 12 &&
                   std::abs(qGreen(at) - dim.green()) <= 12 &&
                   std::abs(qBlue(at) - dim.blue()) <= 12;
        },
        5000));
    EXPECT_EQ(rig.server.requests(QStringLiteral("/files/gone.png")), 1);
    EXPECT_EQ(rig.server.requests(QStringLiteral("/files/missing.png")), 1);
}

TEST_F(TrailerViewTest, GalleryPosterPlayingFailed) {
    TrailerRig rig;
    ASSERT_TRUE(rig.scene->ok());
    QVariantMap trailer = mp4Trailer(rig.server.url(QStringLiteral("/files/colour.mp4")));
    trailer[QStringLiteral("poster")] = rig.server.url(QStringLiteral("/files/poster.png"));
    rig.setTrailer(trailer);
    ASSERT_TRUE(
        waitUntil([&] { return rig.server.requests(QStringLiteral("/files/poster.png")); }));
    rig.scene->settle(400);
    test::galleryShot(*rig.scene, QStringLiteral("trailer_poster"));
    rig.form()->play();
    ASSERT_TRUE(waitUntil([&] { return rig.centreNear(Clips::mp4Colour()); }, 5000));
    // The pointer over the picture brings up the playback controls.
    QTest::mouseMove(rig.scene->window, QPoint(300, 200));
    rig.scene->settle(400);
    test::galleryShot(*rig.scene, QStringLiteral("trailer_playing"));
    emit rig.player()->error(QStringLiteral("gallery"));
    ASSERT_TRUE(waitUntil([&] { return rig.form()->failed(); }));
    rig.scene->settle(300);
    test::galleryShot(*rig.scene, QStringLiteral("trailer_failed"));
    EXPECT_TRUE(
        QFileInfo::exists(QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery/trailer_failed.png")));
}

}  // namespace
}  // namespace quillarene
