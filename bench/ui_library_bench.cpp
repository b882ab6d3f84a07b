// The library tab with 300 items at 1920x1080 under Xvfb: the real shell over a controller
// paired to an in-process fake hub, every card's picture served by an in-process fake cloud.
// Printed beside its target, each figure:
//   first frame   from the click on the library tab to the first frame on screen with the
//                 page on it, and the CPU the UI thread and the rasteriser spent meanwhile
//   scroll        a scripted 6 s scroll down the whole list and back: frame interval p95 and
//                 max, the most live card delegates at once
//   images        the most decoded bytes and pictures the image store held, against the
//                 AgentPerf limits
//   memory        RSS growth from before the tab opened to after the scroll
//   keystroke     from a key typed into the search field to the first frame after the page
//                 handled it (worst of 12), the key's own handling, the UI thread's CPU
//
// LIBRARY_BENCH_PERF_CTL names a perf control fifo; LIBRARY_BENCH_PERF_AT=first, scroll or
// keys turns the profiler on for that part only.
//
// With --split the scroll runs once more with the page's backdrop hidden.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/ui_library_bench [--split]

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "card_art.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "core/runtime/perf_mode.h"
#include "features/home/home_form.h"
#include "features/shell/agent_app.h"
#include "lan/frame.h"
#include "main.h"
#include "support/fake_cloud.h"
#include "support/fake_hub.h"
#include "support/process_memory.h"
#include "support/shell_window.h"
#include "support/wait.h"
#include "ui/images/agent_images.h"
#include "ui/style/fonts.h"

namespace {

using namespace quillarene;

QQuickItem* find(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = find(child, name)) return hit;
    return nullptr;
}

// The card items that hold an item (pooled rows' empty card slots are not counted).
int liveCards(QQuickItem* from) {
    int n = from->objectName().startsWith(QLatin1String("card:")) ? 1 : 0;
    for (QQuickItem* child : from->childItems()) n += liveCards(child);
    return n;
}

// Calls back once a text field was edited, after the field's QML handlers (which a signal
// runs before its other connections) have handled it.
class KeyProbe : public QObject {
    Q_OBJECT
public:
    KeyProbe(QObject* field, std::function<void()> edited) : edited_(std::move(edited)) {
        connect(field, SIGNAL(textEdited()), this, SLOT(onEdited()));
    }

private slots:
    void onEdited() { edited_(); }

private:
    std::function<void()> edited_;
};

void line(const char* what, double value, const char* unit, const char* target, bool ok) {
    std::printf("  %-34s %10.1f %-4s target %-10s %s\n", what, value, unit, target,
                ok ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    tuneHeapForPictures();
    QGuiApplication application(argc, argv);
    const bool split = argc > 1 && QByteArray(argv[1]) == "--split";
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    loadAppFonts();
    AgentPerf::applyImageCacheLimits();

    const QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    test::FakeHub hub("a1", secret);
    test::FakeCloud cloud;
    if (!hub.listen() || !cloud.listen()) return 1;
    bench::serveArt(cloud);

    QTemporaryDir dir;
    auto store = std::make_unique<ConfigStore>(dir.filePath("agent.json"));
    AgentConfig config(QStringLiteral("cd").repeated(16), "PC-1");
    config.hubHost = "127.0.0.1";
    config.hubPort = hub.port();
    config.agentId = "a1";
    config.secretHex = hexOf(secret);
    bool saved = false;
    store->save(config, [&](bool, const QString&) { saved = true; });
    test::waitUntil([&] { return saved; });
    MemoryDeviceSettings devices;
    ControllerDeps deps;
    deps.store = store.get();
    deps.deviceSettings = &devices;
    deps.dataDir = [&] { return dir.path(); };
    deps.developer = true;
    auto owned = std::make_unique<AgentController>(deps);
    AgentController* c = owned.get();
    bool started = false;
    c->start([&](std::optional<QString>) { started = true; });
    test::waitUntil([&] { return started; });
    AgentApp app(std::make_unique<MemoryPreferences>(), nullptr, std::move(store), std::move(owned),
                 nullptr, true);
    test::waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000);
    QJsonArray apps;
    for (int i = 1; i <= 300; ++i)
        apps << QJsonObject{{"id", QString::number(i)},
                            {"name", QStringLiteral("Game %1").arg(i)},
                            {"exe", QStringLiteral("C:\\Games\\g%1.exe").arg(i)},
                            {"image", cloud.baseUrl() + QStringLiteral("/art/%1.jpg").arg(i)}};
    hub.sendSigned("config", QJsonObject{{"apps", apps}});
    hub.sendSigned("state", {{"mode", "active"}, {"bal", 85000}, {"rem", 7200}});
    if (!test::waitUntil([&] { return c->launchItems().size() == 300; }, 10000)) return 1;

    // The floor: a still 1920x1080 window redrawn every frame, on this machine, now.
    double floorP95 = 0;
    bench::CpuUse floorUse;
    {
        QQuickWindow still;
        still.resize(1920, 1080);
        still.setColor(QColor(20, 12, 32));
        still.show();
        QTest::qWaitForWindowExposed(&still);
        std::vector<double> frames;
        qint64 last = -1;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&still, &QQuickWindow::frameSwapped, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0) frames.push_back((now - last) / 1e6);
            last = now;
            still.update();
        });
        still.update();
        const bench::CpuUse before = bench::cpuUse();
        test::spinFor(2000);
        const bench::CpuUse after = bench::cpuUse();
        const double n = std::max<double>(1, double(frames.size()));
        floorUse = {(after.raster - before.raster) / n, (after.main - before.main) / n};
        std::sort(frames.begin(), frames.end());
        if (!frames.empty()) floorP95 = frames[size_t(frames.size() * 0.95)];
    }

    QQmlEngine engine;
    auto root = test::createShellWindow(engine, &app, QSize(1920, 1080), "LibraryBench");
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) return 1;
    window->show();
    QTest::qWaitForWindowExposed(window);
    test::spinFor(1500);
    std::shared_ptr<ImageStore> images = agentImagesOf(engine);
    QQuickItem* home = find(window->contentItem(), "homeScreen");
    auto* form = home ? home->property("form").value<HomeForm*>() : nullptr;
    if (!form || !images) return 1;
    const qint64 rssBefore = test::processMemoryKiB("VmRSS");

    std::printf("ui_library_bench: 300 items at 1920x1080, limits %d pictures / %.0f MiB%s\n",
                images->maxImages(), images->maxBytes() / 1048576.0,
                AgentPerf::lite() ? " (lite)" : "");

    // A profiler's control fifo (perf record --control fifo:...), to sample only one part:
    // LIBRARY_BENCH_PERF_AT=first (the tab's first frame), scroll (the first scroll) or keys.
    QFile profiler(qEnvironmentVariable("LIBRARY_BENCH_PERF_CTL"));
    if (!profiler.fileName().isEmpty()) profiler.open(QIODevice::WriteOnly);
    auto profile = [&](const char* part, bool on) {
        if (!profiler.isOpen() || qEnvironmentVariable("LIBRARY_BENCH_PERF_AT") != part) return;
        profiler.write(on ? "enable\n" : "disable\n");
        profiler.flush();
    };

    // The library tab's first frame: the first frame swapped with the page on it. The click
    // spins the event loop itself, so that frame may come before it returns.
    QQuickItem* tab = find(window->contentItem(), "tab:library");
    double firstFrame = -1;
    QElapsedTimer clickTimer;
    const auto onFirst = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (firstFrame < 0 && find(window->contentItem(), "libraryList"))
            firstFrame = clickTimer.nsecsElapsed() / 1e6;
    });
    profile("first", true);
    const bench::CpuUse beforeFirst = bench::cpuUse();
    clickTimer.start();
    QTest::mouseClick(window, Qt::LeftButton, {},
                      tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint());
    test::waitUntil([&] { return firstFrame >= 0; }, 5000);
    profile("first", false);
    QObject::disconnect(onFirst);
    const bench::CpuUse afterFirst = bench::cpuUse();
    test::spinFor(2000);  // the first pictures arrive

    // The scripted scroll: down the whole list in 3 s and back in 3 s, one step a frame.
    QQuickItem* list = find(window->contentItem(), "libraryList");
    if (!list) return 1;
    int mostCards = 0;
    qint64 mostBytes = 0;
    int mostPictures = 0;
    bench::CpuUse scrollUse;  // per frame, during the first scroll
    auto scroll = [&](std::vector<double>& intervals) {
        const bench::CpuUse before = bench::cpuUse();
        const double top = list->property("originY").toDouble();
        const double bottom = top + list->property("contentHeight").toDouble() - list->height();
        qint64 last = -1;
        QElapsedTimer clock;
        clock.start();
        const auto c1 = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0) intervals.push_back((now - last) / 1e6);
            last = now;
            const double t = std::min(1.0, clock.elapsed() / 6000.0);
            const double share = t < 0.5 ? t * 2 : (1 - t) * 2;
            list->setProperty("contentY", top + (bottom - top) * share);
            mostCards = std::max(mostCards, liveCards(window->contentItem()));
            mostBytes = std::max(mostBytes, images->cachedBytes());
            mostPictures = std::max(mostPictures, images->cachedImages());
            window->update();
        });
        window->update();
        test::spinFor(6000);
        QObject::disconnect(c1);
        const bench::CpuUse after = bench::cpuUse();
        if (scrollUse.main == 0 && !intervals.empty()) {
            scrollUse.raster = (after.raster - before.raster) / double(intervals.size());
            scrollUse.main = (after.main - before.main) / double(intervals.size());
        }
        test::spinFor(500);
        std::sort(intervals.begin(), intervals.end());
    };
    std::vector<double> intervals;
    profile("scroll", true);
    scroll(intervals);
    profile("scroll", false);
    if (split) {
        // The same scroll with the page's backdrop hidden: what the cards cost alone.
        QQuickItem* field = find(window->contentItem(), "neonField");
        if (field && field->parentItem()) field->parentItem()->setVisible(false);
        std::vector<double> bare;
        scroll(bare);
        std::printf("  without the backdrop: p95 %.1f ms, max %.1f ms, %zu frames\n",
                    bare.empty() ? 0 : bare[size_t(bare.size() * 0.95)],
                    bare.empty() ? 0 : bare.back(), bare.size() + 1);
        if (field && field->parentItem()) field->parentItem()->setVisible(true);
        // Still frames, with one kind of item hidden at a time.
        auto still = [&] {
            const bench::StillFrames f = bench::stillFrames(window, 2000);
            return QStringLiteral("%1 ms (CPU a frame: raster %2 ms, main %3 ms)")
                .arg(f.interval, 0, 'f', 1)
                .arg(f.raster, 0, 'f', 1)
                .arg(f.main, 0, 'f', 1)
                .toStdString();
        };
        std::function<void(QQuickItem*, const char*, bool)> hide = [&](QQuickItem* i,
                                                                       const char* type, bool on) {
            if (i->inherits(type)) i->setOpacity(on ? 0.0 : 1.0);
            for (QQuickItem* child : i->childItems()) hide(child, type, on);
        };
        std::printf("  still frame: %s\n", still().c_str());
        if (field && field->parentItem()) {
            field->parentItem()->setVisible(false);
            std::printf("  still frame without the backdrop: %s\n", still().c_str());
            field->parentItem()->setVisible(true);
        }
        for (const char* type :
             {"QQuickShaderEffect", "quillarene::ShadowItem", "quillarene::GradientBox",
              "QQuickRectangle", "QQuickText", "QQuickImage"}) {
            hide(window->contentItem(), type, true);
            std::printf("  still frame without %s: %s\n", type, still().c_str());
            hide(window->contentItem(), type, false);
        }
    }
    const qint64 rssAfter = test::processMemoryKiB("VmRSS");
    const double p95 = intervals.empty() ? 0 : intervals[size_t(intervals.size() * 0.95)];
    const double worst = intervals.empty() ? 0 : intervals.back();

    // Keystrokes into the search field.
    QQuickItem* search = find(window->contentItem(), "librarySearch");
    if (!search) return 1;
    search->forceActiveFocus();
    test::spinFor(200);
    double keyWorst = 0;
    double keyHandling = 0;
    QString perKey;               // each key's handling / frame
    std::vector<double> keyMain;  // the UI thread's CPU from each key to its frame
    profile("keys", true);
    const QString typed = QStringLiteral("game 12 ");
    for (int round = 0; round < 12; ++round) {
        // From the key's press: the page handled it (the form rebuilt, its rows and cards
        // updated), then the first frame swapped after that, which shows it. QTest's key
        // click spins the event loop itself, so that frame may come before it returns.
        double handledAt = -1, framedAt = -1;
        QElapsedTimer k;
        KeyProbe probe(search, [&] { handledAt = k.nsecsElapsed() / 1e6; });
        const auto onFrame = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
            if (handledAt >= 0 && framedAt < 0) framedAt = k.nsecsElapsed() / 1e6;
        });
        const bench::CpuUse before = bench::cpuUse();
        k.start();
        if (round < typed.size())
            QTest::keyClick(window, typed.at(round).toLatin1());
        else
            QTest::keyClick(window, Qt::Key_Backspace);
        test::waitUntil([&] { return framedAt >= 0; }, 5000);
        QObject::disconnect(onFrame);
        const bench::CpuUse after = bench::cpuUse();
        keyMain.push_back(after.main - before.main);
        const double handled = handledAt;
        keyHandling = std::max(keyHandling, handled);
        keyWorst = std::max(keyWorst, framedAt);
        perKey += QStringLiteral(" %1/%2").arg(handled, 0, 'f', 1).arg(framedAt, 0, 'f', 0);
        test::spinFor(50);
    }
    profile("keys", false);

    std::printf(
        "  floor: an empty 1920x1080 window redrawn, frame interval p95 %.1f ms; CPU a "
        "frame: raster %.1f ms, main %.1f ms\n",
        floorP95, floorUse.raster, floorUse.main);
    std::printf("  frames during the scroll: %zu; CPU a frame: raster %.1f ms, main %.1f ms\n",
                intervals.size() + 1, scrollUse.raster, scrollUse.main);
    line("library tab first frame", firstFrame, "ms", "<= 300", firstFrame <= 300);
    std::printf("  of which CPU: UI thread %.1f ms, raster %.1f ms\n",
                afterFirst.main - beforeFirst.main, afterFirst.raster - beforeFirst.raster);
    line("frame interval p95", p95, "ms", "<= 33", p95 <= 33);
    line("frame interval max", worst, "ms", "<= 100", worst <= 100);
    line("live card delegates (most)", mostCards, "", "<= 60", mostCards <= 60);
    line("decoded bytes (most, MiB)", mostBytes / 1048576.0, "MiB", "limit",
         mostBytes <= images->maxBytes());
    line("decoded pictures (most)", mostPictures, "", "limit", mostPictures <= images->maxImages());
    line("RSS growth", (rssAfter - rssBefore) / 1024.0, "MiB", "<= 250",
         rssAfter - rssBefore <= 250 * 1024);
    line("keystroke to next frame (worst)", keyWorst, "ms", "<= 50", keyWorst <= 50);
    std::printf("  of which the key's handling (worst): %.1f ms\n", keyHandling);
    std::printf("  each key, handling/frame ms:%s\n", qPrintable(perKey));
    std::sort(keyMain.begin(), keyMain.end());
    if (!keyMain.empty())
        std::printf("  UI-thread CPU from a key to its frame: median %.1f ms, worst %.1f ms\n",
                    keyMain[keyMain.size() / 2], keyMain.back());
    root.reset();
    return 0;
}

#include "ui_library_bench.moc"
