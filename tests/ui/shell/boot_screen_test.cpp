#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "features/shell/agent_app.h"
#include "features/shell/boot_app.h"
#include "qml/qml_engine.h"
#include "support/fake_hub_discovery.h"
#include "support/paired_agent.h"
#include "support/wait.h"
#include "ui/style/qml_files.h"

namespace quillarene {
namespace {

struct Script {
    BootApp::Progress progress;
    std::function<void(BootApp::Outcome)> done;
};

class BootScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        boot = std::make_unique<BootApp>(
            [this](BootApp::Progress p, std::function<void(BootApp::Outcome)> d) {
                script.progress = std::move(p);
                script.done = std::move(d);
            },
            0);
        useQmlModule(engine);
        engine.setInitialProperties({{"boot", QVariant::fromValue(boot.get())}});
        engine.load(qmlModuleFile("Main.qml"));
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_TRUE(window);
        window->resize(1100, 720);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        boot->run();
    }

    QQuickItem* item(const char* name) {
        return window->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    QImage grab(const char* file) {
        test::spinFor(800);  // let the fades and the bar settle
        QImage image = window->grabWindow();
        image.save(QStringLiteral(QUILLARENE_UI_OUT_DIR "/%1").arg(QLatin1String(file)));
        return image;
    }
    // Pixels clearly brighter than the dark backdrop inside an item's box.
    static int inkInside(const QImage& image, QQuickItem* it) {
        const QRectF r = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        const qreal dpr = image.devicePixelRatio();
        int ink = 0;
        for (int y = int(r.top() * dpr); y < int(r.bottom() * dpr); ++y)
            for (int x = int(r.left() * dpr); x < int(r.right() * dpr); ++x)
                if (qGray(image.pixel(x, y)) > 90) ++ink;
        return ink;
    }

    Script script;
    std::unique_ptr<BootApp> boot;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};

// The QML documents an engine reads, by file name.
struct ReadDocuments : QQmlAbstractUrlInterceptor {
    QStringList names;
    QUrl intercept(const QUrl& url, DataType type) override {
        if (type == QmlFile) names << url.fileName();
        return url;
    }
};

// The boot screen draws while the loader runs; the shell's screens are read only once the
// loader has handed the shell over, not on the way to the first frame.
TEST(BootScreenStart, ReadsTheShellOnlyWhenItIsHandedOver) {
    ReadDocuments read;
    BootApp boot([](BootApp::Progress, std::function<void(BootApp::Outcome)>) {}, 0);
    QQmlApplicationEngine engine;  // goes before the boot model it shows
    engine.addUrlInterceptor(&read);
    useQmlModule(engine);
    engine.setInitialProperties({{"boot", QVariant::fromValue(&boot)}});
    engine.load(qmlModuleFile("Main.qml"));
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    boot.run();
    ASSERT_TRUE(read.names.contains(QStringLiteral("BootScreen.qml")));
    for (const char* shellPart : {"AgentShell.qml", "LockScreen.qml", "HomeScreen.qml"})
        EXPECT_FALSE(read.names.contains(QLatin1String(shellPart))) << shellPart;
    engine.removeUrlInterceptor(&read);
}

TEST_F(BootScreenTest, DrawsThePersianStatusInVazirmatnRightToLeft) {
    script.progress(QStringLiteral("خواندن تنظیمات…"), 0.15);
    const QImage image = grab("boot_screen.png");

    QQuickItem* status = item("status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->property("text").toString(), "خواندن تنظیمات…");
    const QFont font = status->property("font").value<QFont>();
    EXPECT_EQ(QFontInfo(font).family(), "Vazirmatn");
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::Arabic).contains("Vazirmatn"));

    // The laid-out width is Vazirmatn's own shaping of the text, not a fallback font's.
    const QString text = status->property("text").toString();
    const qreal vazir = QFontMetricsF(font).horizontalAdvance(text);
    QFont fallback(QStringLiteral("DejaVu Sans"));
    fallback.setPixelSize(font.pixelSize());
    EXPECT_NE(qRound(vazir), qRound(QFontMetricsF(fallback).horizontalAdvance(text)));
    EXPECT_NEAR(status->property("contentWidth").toReal(), vazir, 1.5);
    EXPECT_GT(inkInside(image, status), 150);

    // The bar fills from the right, the start side of a right-to-left screen.
    QQuickItem* track = item("progressTrack");
    QQuickItem* fill = item("progressFill");
    ASSERT_TRUE(track && fill);
    EXPECT_NEAR(fill->x() + fill->width(), track->width(), 0.5);
    EXPECT_NEAR(fill->width(), 0.15 * track->width(), 1.0);
}

TEST_F(BootScreenTest, AFailureShowsTheMessageAndTheRetryRunsTheLoaderAgain) {
    script.done(QStringLiteral("broken"));
    const QImage image = grab("boot_screen_failed.png");
    QQuickItem* failure = item("failure");
    QQuickItem* retry = item("retry");
    ASSERT_TRUE(failure && retry);
    EXPECT_TRUE(failure->isVisible());
    EXPECT_FALSE(item("status")->isVisible());
    EXPECT_GT(inkInside(image, failure), 300);

    const QPointF centre = retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(test::waitUntil([&] { return !boot->failed(); }));
    EXPECT_DOUBLE_EQ(boot->progress(), 0.04);
}

TEST_F(BootScreenTest, HandsOverToTheShell) {
    QTemporaryDir dir;
    auto store = std::make_unique<ConfigStore>(dir.filePath("agent.json"));
    AgentConfig config(QStringLiteral("ab").repeated(16), QStringLiteral("کافه ۳"));
    ASSERT_TRUE(test::saveConfig(*store, config));
    ControllerDeps deps;
    deps.store = store.get();
    deps.dataDir = [&dir] { return dir.path(); };
    deps.developer = true;
    // The setup screen's search asks a silent responder on loopback, not the LAN.
    test::FakeHubResponder nobody;
    ASSERT_TRUE(nobody.bind());
    deps.discovery = {QHostAddress(QHostAddress::LocalHost), nobody.port()};
    auto controller = std::make_unique<AgentController>(deps);
    script.done(std::make_unique<AgentApp>(std::make_unique<MemoryPreferences>(), nullptr,
                                           std::move(store), std::move(controller), nullptr, true));
    grab("boot_screen_done.png");
    // Not paired yet: the shell shows the setup screen for the view.
    QQuickItem* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (screen = item("setupScreen")) != nullptr; }));
    EXPECT_TRUE(screen->isVisible());
    // The loading layer fades out on the animation clock, which a busy machine runs late.
    EXPECT_TRUE(test::waitUntil([&] { return !item("loading")->isVisible(); }));
    // Its name field starts with the configured name.
    QQuickItem* name = item("setup-name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("کافه ۳"));
}

}  // namespace
}  // namespace quillarene
