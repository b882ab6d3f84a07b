// What the agent's shell costs while nobody uses it: the real shell over a controller paired to
// an in-process fake hub, in a 1920x1080 window under Xvfb, 10 s per state after a warm-up:
//   floor     a still full-screen picture redrawn at the scenes' 24 fps (the baseline)
//   animated  the lock screen (whatever LockScreen.qml the shell loads) with its backdrop
//   over still the same screen with its backdrop hidden over the floor's picture, redrawn on
//             the backdrop's frame ticks: the screen's own share, the rest is the backdrop's
//   idle      the same after the idle gate (idle time shortened) has turned idle
//   chip      an active session: the session chip in its compact window, one tick a second
// then 600 chip ticks (the controller's clock run fast) and the memory growth over them.
// Per state: process CPU time (all threads, the software rasteriser's too) and apart from it
// the agent's own threads' (all but Mesa's llvmpipe-N rasteriser threads, whose pixels a GPU
// takes on a real PC; their target is 10 % of a core over the floor's), frames per second,
// RSS and private anonymous memory, with the mappings of the software GL driver's own files
// (libLLVM, Mesa, the DRI driver) summed apart: a GPU driver on Windows maps none of them.
//
// With --split also the backdrop alone, and each block of the lock screen hidden in turn.
//
// With --blocks each block's cost a frame instead: shown and hidden in turn, five times.
//
// With --slide N the backdrop holds slide counter N instead of its random start (0: a scene).
//
// With --hide NAME the item of that object name is hidden before the lock screen is measured.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/ui_idle_bench [--quick] [--split]
//       [--slide N] [--hide NAME]...

#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractAnimation>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "core/runtime/idle_gate.h"
#include "features/shell/agent_app.h"
#include "lan/frame.h"
#include "main.h"
#include "qml/qml_engine.h"
#include "support/fake_clock.h"
#include "support/fake_hub.h"
#include "support/wait.h"
#include "ui/backdrops/living_backdrop.h"
#include "ui/style/fonts.h"
#include "ui/style/scene_clock.h"

namespace {

using namespace quillarene;

struct Options {
    int warmupMs = 2000;
    int measureMs = 10'000;
    int ticks = 600;
    bool split = false;       // also each block of the lock screen hidden in turn
    bool blocks = false;      // each block's cost per frame, hidden and shown in turn, interleaved
    int slide = -1;           // the backdrop's slide counter to hold (-1: its own random start)
    bool idleMinute = false;  // the idle state also over 61 s, which holds one minute change
    QStringList hidden;       // items (by object name) hidden before the lock screen is measured
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of this process's threads but the software rasteriser's ("llvmpipe-N"): what
// the agent itself spends, whatever Mesa spends on the pixels with no GPU to hand them to.
double ownThreadsCpuSeconds() {
    static const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    double seconds = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly)) continue;  // the thread has just ended
        // "tid (comm) state ppid ..."; comm may hold spaces and parentheses, so the fields
        // start after the last ")". utime and stime are the 14th and 15th fields.
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        if (line.mid(open + 1, close - open - 1).startsWith("llvmpipe-")) continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13) continue;
        seconds += double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / ticksPerSecond;
    }
    return seconds;
}

// Runs the event loop for ms, asleep between events (test::spinFor polls, which would show as
// CPU time of its own).
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// As test::waitUntil, asleep between checks.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer wall;
    wall.start();
    while (!done() && wall.elapsed() < timeoutMs) spin(20);
    return done();
}

// The process's memory from /proc/self/smaps, in KiB.
struct Memory {
    qint64 rss = 0;
    qint64 anonymous = 0;        // private anonymous pages (heap, textures under Mesa, COW)
    qint64 driverRss = 0;        // of the GL driver's files' mappings
    qint64 driverAnonymous = 0;  // their anonymous pages (relocated data, bss)

    qint64 anonymousOutsideDriver() const { return anonymous - driverAnonymous; }
};

bool isDriverFile(const QByteArray& path) {
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return name.startsWith("libLLVM") || name.contains("mesa") || name.startsWith("libgallium") ||
           name.contains("_dri.so") || path.contains("/dri/") || name.startsWith("libglapi");
}

Memory memoryNow() {
    Memory m;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return m;
    bool driver = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        // A mapping's head starts with its address range in lower-case hex; its field lines
        // ("Rss:   12 kB") with a capitalised name.
        const char first = line.at(0);
        if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            driver = parts.size() >= 6 && isDriverFile(parts.at(5));
            continue;
        }
        const int colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon);
        const qint64 kib = line.mid(colon + 1).simplified().split(' ').value(0).toLongLong();
        if (name == "Rss") {
            m.rss += kib;
            if (driver) m.driverRss += kib;
        } else if (name == "Anonymous") {
            m.anonymous += kib;
            if (driver) m.driverAnonymous += kib;
        }
    }
    return m;
}

struct Figures {
    double cpuPercent = 0;     // of one core
    double ownCpuPercent = 0;  // of one core, the agent's own threads (no llvmpipe-N)
    int frames = 0;
    double fps = 0;
    Memory memory;
    int ticks = -1;    // the pace clock's frame ticks, when one was given
    int unticked = 0;  // frames with no tick since the frame before: something else asked
};

// With a pace clock its ticks are counted too: on a loaded machine a tick comes late or falls
// out, and frames beyond the ticks were asked for by something else.
Figures measure(QQuickWindow* window, int ms, SceneClock* pace = nullptr) {
    int frames = 0;
    int ticks = 0;
    int unticked = 0;
    bool ticked = false;
    const auto counter = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        ++frames;
        if (pace && !ticked) ++unticked;
        ticked = false;
    });
    QMetaObject::Connection tickCounter;
    if (pace)
        tickCounter = QObject::connect(pace, &SceneClock::ticked, [&] {
            ++ticks;
            ticked = true;
        });
    const double cpu0 = cpuSeconds();
    const double own0 = ownThreadsCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(ms);
    const double seconds = wall.elapsed() / 1000.0;
    const double own = ownThreadsCpuSeconds() - own0;
    QObject::disconnect(counter);
    QObject::disconnect(tickCounter);
    return {100.0 * (cpuSeconds() - cpu0) / seconds,
            100.0 * own / seconds,
            frames,
            frames / seconds,
            memoryNow(),
            pace ? ticks : -1,
            unticked};
}

double mib(qint64 kib) { return kib / 1024.0; }

// The animations running under `root` now: any one keeps the render loop drawing frames at
// the display's rate, whatever the screen's own pace.
void printRunningAnimations(QObject* root) {
    QStringList running;
    for (QObject* o : root->findChildren<QObject*>()) {
        const auto* plain = qobject_cast<QAbstractAnimation*>(o);
        // QML animations, loops and painted glyphs that animate say so in `running`; a loop on
        // a pace clock is left out, it draws in the pace's frames.
        const bool paced = o->property("pace").value<QObject*>() != nullptr;
        if ((o->property("running").toBool() && !paced) ||
            (plain && plain->state() == QAbstractAnimation::Running)) {
            QObject* owner = o;
            while (owner && owner->objectName().isEmpty()) owner = owner->parent();
            running << QStringLiteral("%1 in %2")
                           .arg(QString::fromLatin1(o->metaObject()->className()),
                                owner ? owner->objectName() : QStringLiteral("?"));
        }
    }
    std::printf("  running animations: %lld%s%s\n", static_cast<long long>(running.size()),
                running.isEmpty() ? "" : ": ", qPrintable(running.join(QStringLiteral(", "))));
}

// CPU time per frame in ms: on a loaded machine a screen that cannot keep the scenes' rate
// shows a lower share of a core than it costs, so frames are compared too.
double msPerFrame(const Figures& f) { return f.frames > 0 ? 10.0 * f.cpuPercent / f.fps : 0.0; }
double ownMsPerFrame(const Figures& f) {
    return f.frames > 0 ? 10.0 * f.ownCpuPercent / f.fps : 0.0;
}

void print(const char* name, const Figures& f) {
    if (f.ticks >= 0)
        std::printf(
            "%-10s pace ticks %5d, %.2f frames a tick, %5.1f ms of cpu a tick, %d frames with "
            "no tick before them\n",
            name, f.ticks, f.ticks > 0 ? double(f.frames) / f.ticks : 0.0,
            f.ticks > 0 ? 10.0 * f.cpuPercent * f.frames / f.fps / f.ticks : 0.0, f.unticked);
    std::printf(
        "%-10s cpu %6.2f %% of a core  frames %5d (%5.2f/s, %5.1f ms each)  rss %6.1f MiB (driver "
        "files %5.1f)  private anon %6.1f MiB (driver files %4.1f, outside %6.1f)\n",
        name, f.cpuPercent, f.frames, f.fps, msPerFrame(f), mib(f.memory.rss),
        mib(f.memory.driverRss), mib(f.memory.anonymous), mib(f.memory.driverAnonymous),
        mib(f.memory.anonymousOutsideDriver()));
    std::printf("%-10s own threads cpu %6.2f %% of a core (llvmpipe threads %6.2f %%)\n", "",
                f.ownCpuPercent, f.cpuPercent - f.ownCpuPercent);
}

void verdict(const char* what, double value, const char* unit, double target, bool below) {
    const bool ok = below ? value < target : value <= target;
    std::printf("  %-44s %8.2f %-14s target %s %g  %s\n", what, value, unit,
                below ? "<" : "<=", target, ok ? "ok" : "OVER");
}

std::unique_ptr<QQuickWindow> makeWindow(QQmlEngine& engine, const QByteArray& qml,
                                         const QVariantMap& properties) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/UiIdle.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    root.release();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) std::fprintf(stderr, "window not exposed\n");
    return std::unique_ptr<QQuickWindow>(window);
}

const QByteArray kFloor = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    required property url picture
    width: 1920; height: 1080
    CoverImage { id: still; anchors.fill: parent; source: picture }
    // The scenes' rate: a redraw every 42 ms of one still picture.
    Timer { interval: 42; repeat: true; running: true; onTriggered: still.update() }
}
)";

// The lock screen's backdrop alone, as the lock screen makes it (no art library here).
const QByteArray kBackdrop = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    width: 1920; height: 1080
    color: "black"
    LivingBackdrop { anchors.fill: parent; interval: 18000 }
}
)";

const QByteArray kShell = R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    id: root
    required property AgentApp app
    width: 1920; height: 1080
    color: "black"
    AgentShell { anchors.fill: parent; app: root.app }
}
)";

// The floor's picture under the lock screen, in place of its backdrop.
const QByteArray kStill = R"(
import QtQuick
import Quillarene
CoverImage {
    id: still
    required property url picture
    // Redrawn on the backdrop's frame ticks, as the scenes are.
    required property SceneClock pace
    z: -1
    source: picture
    Connections {
        target: still.pace
        function onTicked() { still.update() }
    }
}
)";

QString stillPicture(const QTemporaryDir& dir) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(40, 20, 90));
    g.setColorAt(1, QColor(200, 80, 50));
    p.fillRect(image.rect(), g);
    p.end();
    const QString path = dir.filePath(QStringLiteral("still.jpg"));
    image.save(path, "JPEG", 85);
    return path;
}

// The paired agent's services over an in-process hub; the controller's clock is fake, so the
// bench decides how fast its seconds pass.
struct Agent {
    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    test::FakeHub hub{QStringLiteral("bench"), secret};
    test::FakeClock clock{QDateTime::currentDateTime()};
    QTemporaryDir dir;
    MemoryDeviceSettings devices;
    std::unique_ptr<AgentApp> app;
    AgentController* controller = nullptr;

    bool start() {
        hub.pongShiftUs = 0;
        if (!hub.listen()) return false;
        auto store = std::make_unique<ConfigStore>(dir.filePath("agent.json"), clock);
        AgentConfig config(QStringLiteral("ab").repeated(16), QStringLiteral("PC-1"));
        config.hubHost = QStringLiteral("127.0.0.1");
        config.hubPort = hub.port();
        config.agentId = QStringLiteral("bench");
        config.secretHex = hexOf(secret);
        config.admin = AdminConfig{"boss", "00", "ab", 1};
        bool saved = false;
        store->save(config, [&](bool, const QString&) { saved = true; });
        if (!test::waitUntil([&] {
                clock.advance(50);
                return saved;
            }))
            return false;
        ControllerDeps deps;
        deps.store = store.get();
        deps.clock = &clock;
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;
        auto c = std::make_unique<AgentController>(deps);
        bool started = false;
        c->start([&](std::optional<QString>) { started = true; });
        if (!test::waitUntil([&] {
                clock.advance(0);
                return started;
            }))
            return false;
        controller = c.get();
        app = std::make_unique<AgentApp>(std::make_unique<MemoryPreferences>(), nullptr,
                                         std::move(store), std::move(c), nullptr, true);
        return true;
    }
    ~Agent() { clock.setTimerStarted({}); }

    // Runs the controller's clock `rate` times as fast as the wall clock from now on. Like a
    // real clock, the driver wakes only when one of the clock's timers is due, so the pacing
    // itself costs next to nothing in the figures.
    void runClock(double rate) {
        pace.stop();
        pace.setSingleShot(true);
        pace.setTimerType(Qt::PreciseTimer);
        paceRate = rate;
        paceBase = clock.monotonicMs();
        paceWall.start();
        QObject::disconnect(paceConnection);
        paceConnection = QObject::connect(&pace, &QTimer::timeout, [this] {
            // The clock runs queued work between its timers; a wake inside that waits for the
            // outer advance, which arms the next one.
            if (advancing) return;
            advancing = true;
            const qint64 target = paceBase + qint64(paceWall.elapsed() * paceRate);
            clock.advance(target - clock.monotonicMs());
            advancing = false;
            armPace();
        });
        clock.setTimerStarted([this] { armPace(); });
        armPace();
    }
    // Wakes when the next timer is due, and at least once a second.
    void armPace() {
        const qint64 due = clock.nextDueMs();
        qint64 wait = 1000;
        if (due >= 0)
            wait = std::clamp<qint64>(
                qint64(std::ceil((due - paceBase) / paceRate)) - paceWall.elapsed(), 0, 1000);
        if (pace.isActive() && pace.remainingTime() <= wait) return;
        pace.start(int(wait));
    }
    QTimer pace;
    QElapsedTimer paceWall;
    QMetaObject::Connection paceConnection;
    double paceRate = 1;
    qint64 paceBase = 0;
    bool advancing = false;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    tuneHeapForPictures();  // as the agent does
    tuneSceneGraphForMemory();
    QGuiApplication application(argc, argv);
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--quick") {
            o.warmupMs = 1000;
            o.measureMs = 3000;
            o.ticks = 120;
        } else if (QByteArray(argv[i]) == "--split") {
            o.split = true;
        } else if (QByteArray(argv[i]) == "--blocks") {
            o.split = true;
            o.blocks = true;
        } else if (QByteArray(argv[i]) == "--slide" && i + 1 < argc) {
            o.slide = QByteArray(argv[++i]).toInt();
        } else if (QByteArray(argv[i]) == "--idle-minute") {
            o.idleMinute = true;
        } else if (QByteArray(argv[i]) == "--hide" && i + 1 < argc) {
            o.hidden << QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: ui_idle_bench [--quick] [--split] [--blocks] [--slide N] "
                         "[--idle-minute] [--hide NAME]...\n");
            return 2;
        }
    }
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    loadAppFonts();
    QTemporaryDir dir;
    QQmlEngine engine;
    useQmlModule(engine);
    std::printf("ui_idle_bench: 1920x1080, warm-up %d ms, measured %d ms per state\n", o.warmupMs,
                o.measureMs);

    const QUrl picture = QUrl::fromLocalFile(stillPicture(dir));
    Figures floor;
    {
        auto window = makeWindow(engine, kFloor, {{"picture", picture}});
        if (!window) return 1;
        spin(o.warmupMs);
        floor = measure(window.get(), o.measureMs);
    }
    print("floor", floor);

    // The backdrop on its own (with --split only: what it leaves behind would count for the
    // lock screen): its share of the lock screen's memory and frames.
    Figures backdropAlone;
    if (o.split) {
        auto window = makeWindow(engine, kBackdrop, {});
        if (!window) return 1;
        if (auto* alone = window->findChild<LivingBackdropState*>(); alone && o.slide >= 0)
            alone->setCounter(o.slide);
        spin(o.warmupMs);
        backdropAlone = measure(window.get(), o.measureMs);
        print("backdrop", backdropAlone);
    }

    Agent agent;
    if (!agent.start()) {
        std::fprintf(stderr, "the agent did not start\n");
        return 1;
    }
    agent.runClock(1);
    auto window = makeWindow(engine, kShell, {{"app", QVariant::fromValue(agent.app.get())}});
    if (!window) return 1;
    // The window-mode driver gives a compact view a window of its box's size.
    QQuickWindow* w = window.get();
    AgentApp* app = agent.app.get();
    QObject::connect(app, &AgentApp::contentBoxChanged, w, [w, app] {
        const QSize box = app->contentBox();
        w->resize(box.isEmpty() ? QSize(1920, 1080) : box);
    });
    if (!waitFor(
            [&] { return agent.controller->isOnline() || !agent.hub.framesOf("hello").isEmpty(); },
            10000)) {
        std::fprintf(stderr, "the agent did not reach the hub\n");
        return 1;
    }
    agent.hub.sendSigned(QStringLiteral("state"), {{"mode", "locked"}, {"dev", "PC-1"}});
    waitFor([&] { return agent.controller->isOnline(); }, 10000);

    // Found through the shell, whatever the lock screen holds today.
    QQuickItem* lock = w->findChild<QQuickItem*>(QStringLiteral("lockScreen"));
    auto* living = lock ? lock->findChild<LivingBackdropState*>() : nullptr;
    const bool backdrop = living != nullptr;
    // A slide of its own choosing: runs then compare the same scene or picture.
    if (living && o.slide >= 0) living->setCounter(o.slide);
    std::printf("lock screen: %s, living backdrop %s\n", lock ? "shown" : "NOT FOUND",
                backdrop ? "present" : "absent (the figures are the shell's without it)");
    const QString slide =
        living ? QStringLiteral("slide %1: %2").arg(living->counter()).arg(living->current().key)
               : QStringLiteral("no backdrop");
    if (living) std::printf("backdrop %s\n", qPrintable(slide));

    for (const QString& name : o.hidden) {
        auto* item = w->findChild<QQuickItem*>(name);
        std::printf("hidden: %s%s\n", qPrintable(name), item ? "" : " (NOT FOUND)");
        if (item) item->setVisible(false);
    }
    // The slides change every interval and cross-fade over 1.8 s: a state measures the screen
    // between two changes, so a change due within its window is waited out first.
    QElapsedTimer sinceSlide;
    sinceSlide.start();
    if (living)
        QObject::connect(living, &LivingBackdropState::slideChanged, w,
                         [&sinceSlide] { sinceSlide.restart(); });
    const auto clearOfSlideChange = [&](int ms) {
        if (!living || living->interval() - sinceSlide.elapsed() > ms + 500) return;
        const qint64 before = sinceSlide.elapsed();
        waitFor([&] { return sinceSlide.elapsed() < before; }, living->interval());
        spin(2500);
        std::printf("  (waited for a slide change and its fade)\n");
    };

    spin(o.warmupMs);
    if (lock) printRunningAnimations(lock);
    auto* pace = lock ? lock->property("pace").value<SceneClock*>() : nullptr;
    clearOfSlideChange(o.measureMs);
    const Figures animated = measure(w, o.measureMs, pace);
    print("animated", animated);
    // For a heap profiler: what is alive while the lock screen shows, left as if leaked.
    if (qEnvironmentVariableIsSet("UI_IDLE_BENCH_EXIT_AFTER_LOCK")) {
        std::fflush(stdout);
        std::_Exit(0);
    }

    // The same screen over the floor's still picture: the backdrop hidden (its scenes leave
    // the clock while not visible), so the difference to the floor is the screen's own share.
    QQuickItem* backdropItem = w->findChild<QQuickItem*>(QStringLiteral("lockBackdrop"));
    Figures overStill;
    if (lock && backdropItem) {
        QQmlComponent component(&engine);
        component.setData(kStill, QUrl(QStringLiteral("qrc:/bench/UiIdleStill.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{"picture", picture}, {"pace", lock->property("pace")}}));
        auto* still = qobject_cast<QQuickItem*>(object.get());
        if (!still) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        still->setParentItem(lock);
        still->setSize(lock->size());
        backdropItem->setVisible(false);
        spin(o.warmupMs);
        printRunningAnimations(lock);
        clearOfSlideChange(o.measureMs);
        overStill = measure(w, o.measureMs, pace);
        print("over still", overStill);

        // Each block of the screen hidden in turn, over the still picture with every loop at
        // rest (idle) and the picture redrawn 24 times a second: a block's cost per frame,
        // whatever rate its own animation would ask for.
        if (o.split) {
            // The drawn items by area: what each frame blends over the picture.
            std::vector<std::pair<double, QString>> drawn;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (!item->isVisible() || item->opacity() <= 0) return;
                if (item->flags() & QQuickItem::ItemHasContents) {
                    const QRectF r = item->mapRectToScene(item->boundingRect());
                    drawn.push_back({r.width() * r.height(),
                                     QStringLiteral("%1 %2 %3x%4")
                                         .arg(QString::fromLatin1(item->metaObject()->className()),
                                              item->objectName())
                                         .arg(r.width())
                                         .arg(r.height())});
                }
                for (QQuickItem* child : item->childItems()) walk(child);
            };
            walk(lock);
            std::sort(drawn.begin(), drawn.end(), std::greater<>());
            double total = 0;
            for (const auto& d : drawn) total += d.first;
            std::printf("  %zu drawn items, %.2f Mpx in all; the largest:\n", drawn.size(),
                        total / 1e6);
            for (size_t i = 0; i < std::min<size_t>(drawn.size(), 25); ++i)
                std::printf("    %8.0f px  %s\n", drawn[i].first, qPrintable(drawn[i].second));
            IdleState::instance().set(true);
            QTimer redraw;
            QObject::connect(&redraw, &QTimer::timeout, still, [still] { still->update(); });
            redraw.start(42);
            spin(1000);
            const Figures rest = measure(w, o.measureMs / 2);
            const auto perFrame = msPerFrame;
            std::printf(
                "  at rest over still     cpu %6.2f %%  %5.2f frames/s  %5.2f ms a frame"
                " (floor %5.2f)\n",
                rest.cpuPercent, rest.fps, perFrame(rest), perFrame(floor));
            const char* blocks[] = {
                "lockTopBar",  "lockFormColumn",  "glowRingLayer", "lockTimeColumn", "greeting",
                "lockClock",   "clockGlow",       "clockDigits",   "secondsBar",     "lockDate",
                "weatherCard", "lockCards",       "glassShadow",   "glassSolid",     "glassBody",
                "lock-tabs",   "lockPasswordTab", "dateBorder"};
            for (const char* name : blocks) {
                auto* item = w->findChild<QQuickItem*>(QString::fromLatin1(name));
                if (!item || !item->isVisible()) {
                    std::printf("  without %-16s (not shown)\n", name);
                    continue;
                }
                if (o.blocks) {
                    // Shown and hidden in turn, so a drift of the machine's load falls on both.
                    std::vector<double> saved, ownSaved;
                    for (int round = 0; round < 5; ++round) {
                        spin(300);
                        const Figures with = measure(w, 1500);
                        item->setVisible(false);
                        spin(300);
                        const Figures without = measure(w, 1500);
                        item->setVisible(true);
                        saved.push_back(perFrame(with) - perFrame(without));
                        ownSaved.push_back(ownMsPerFrame(with) - ownMsPerFrame(without));
                    }
                    std::sort(saved.begin(), saved.end());
                    std::sort(ownSaved.begin(), ownSaved.end());
                    std::printf(
                        "  block %-16s %6.2f ms a frame, own threads %5.2f (median of 5; %.2f .. "
                        "%.2f)\n",
                        name, saved[2], ownSaved[2], saved.front(), saved.back());
                    continue;
                }
                item->setVisible(false);
                spin(1000);
                const Figures f = measure(w, o.measureMs / 2);
                item->setVisible(true);
                std::printf(
                    "  without %-16s cpu %6.2f %%  %5.2f frames/s  %5.2f ms a frame (%+6.2f)\n",
                    name, f.cpuPercent, f.fps, perFrame(f), perFrame(f) - perFrame(rest));
            }
            // The card's content drawn through its layer, in turn with drawn directly.
            if (auto* item = o.blocks ? w->findChild<QQuickItem*>(QStringLiteral("lockCardLayer"))
                                      : nullptr) {
                QObject* layer = item->property("layer").value<QObject*>();
                const bool was = layer->property("enabled").toBool();
                std::vector<double> saved;
                for (int round = 0; round < 5; ++round) {
                    layer->setProperty("enabled", false);
                    spin(300);
                    const double direct = perFrame(measure(w, 1500));
                    layer->setProperty("enabled", true);
                    spin(300);
                    const double layered = perFrame(measure(w, 1500));
                    saved.push_back(direct - layered);
                }
                layer->setProperty("enabled", was);
                std::sort(saved.begin(), saved.end());
                std::printf(
                    "  the card's layer saves %6.2f ms a frame (median of 5; %.2f .. %.2f)\n",
                    saved[2], saved.front(), saved.back());
            }
            // What a blended picture costs per pixel here: a translucent full-screen picture
            // over the still, shown and hidden in turn. It sets what any screen over a moving
            // backdrop pays for the pixels it covers, whatever draws them.
            if (o.blocks) {
                QImage veil(1920, 1080, QImage::Format_ARGB32_Premultiplied);
                veil.fill(QColor(255, 255, 255, 128));
                const QString veilPath = dir.filePath(QStringLiteral("veil.png"));
                veil.save(veilPath);
                QQmlComponent veilComponent(&engine);
                veilComponent.setData(
                    "import QtQuick\nImage { z: 10; smooth: false; cache: false }",
                    QUrl(QStringLiteral("qrc:/bench/UiIdleVeil.qml")));
                std::unique_ptr<QObject> veilObject(veilComponent.createWithInitialProperties(
                    {{"source", QUrl::fromLocalFile(veilPath)}}));
                if (auto* veilItem = qobject_cast<QQuickItem*>(veilObject.get())) {
                    veilItem->setParentItem(lock);
                    veilItem->setSize(lock->size());
                    std::vector<double> saved;
                    for (int round = 0; round < 5; ++round) {
                        veilItem->setVisible(true);
                        spin(300);
                        const double with = perFrame(measure(w, 1500));
                        veilItem->setVisible(false);
                        spin(300);
                        saved.push_back(with - perFrame(measure(w, 1500)));
                    }
                    std::sort(saved.begin(), saved.end());
                    const double perMpx = saved[2] / (1920.0 * 1080.0 / 1e6);
                    std::printf(
                        "  a blended picture costs %5.2f ms a frame per Mpx (median of 5; full "
                        "screen %.2f .. %.2f ms)\n",
                        perMpx, saved.front(), saved.back());
                    std::printf(
                        "  10 %% of a core at 24 frames a second (%.2f ms a frame) pays for "
                        "%.3f Mpx of it\n",
                        100.0 / 24, perMpx > 0 ? (100.0 / 24) / perMpx : 0.0);
                }
            }
            IdleState::instance().set(false);
        }
        backdropItem->setVisible(true);
        object.reset();
        spin(o.warmupMs);
    } else {
        std::printf("over still: the lock screen's backdrop was not found\n");
    }

    Figures idle;
    {
        IdleGate gate(SystemClock::instance(), 1000, 1000);  // idle after 1 s without input
        if (!waitFor([] { return IdleState::instance().idle(); }, 5000))
            std::fprintf(stderr, "the idle gate did not turn idle\n");
        spin(o.warmupMs);
        idle = measure(w, o.measureMs);
        print("idle", idle);
        // A 10 s window holds the clock's minute change (two full frames) one time in six, so
        // its figure swings; a minute holds exactly one.
        if (o.idleMinute) print("idle 61 s", measure(w, 61'000));
    }

    agent.hub.sendSigned(QStringLiteral("state"), {{"mode", "active"},
                                                   {"sid", 1},
                                                   {"cust", "سارا"},
                                                   {"bal", 150000},
                                                   {"rem", 7200},
                                                   {"dev", "PC-1"}});
    // The session opens on the home screen; the customer then enters Windows: the chip.
    waitFor([&] { return agent.controller->view() != AgentView::locked; }, 10000);
    if (agent.controller->view() == AgentView::home) agent.controller->enterWindows();
    if (agent.controller->view() != AgentView::active) {
        std::fprintf(stderr, "no active session (view %s)\n",
                     qPrintable(agent.controller->viewName()));
        return 1;
    }
    QQuickItem* chip = w->findChild<QQuickItem*>(QStringLiteral("sessionChip"));
    std::printf("session chip: %s, window %dx%d\n", chip ? "shown" : "NOT FOUND", w->width(),
                w->height());
    spin(o.warmupMs);
    const Figures chipFigures = measure(w, o.measureMs);
    print("chip", chipFigures);

    // Chip ticks, fast: the controller's clock runs 40 times as fast as the wall clock.
    agent.runClock(40);
    spin(50 * 1000 / 40);  // 50 ticks settle first
    const Memory before = memoryNow();
    const qint64 start = agent.controller->remainingSeconds().value_or(0);
    QElapsedTimer wall;
    wall.start();
    while (start - agent.controller->remainingSeconds().value_or(0) < o.ticks &&
           wall.elapsed() < 120'000)
        spin(50);
    agent.runClock(1);
    spin(500);
    const Memory after = memoryNow();
    const qint64 ticked = start - agent.controller->remainingSeconds().value_or(0);
    std::printf("%lld chip ticks: rss %.1f -> %.1f MiB, private anon %.1f -> %.1f MiB\n",
                static_cast<long long>(ticked), mib(before.rss), mib(after.rss),
                mib(before.anonymous), mib(after.anonymous));

    std::printf("\nsplit of the animated lock screen over the floor (%% of a core)\n");
    std::printf("  %-44s %8.2f\n", "the screen over a still picture",
                overStill.cpuPercent - floor.cpuPercent);
    std::printf("  %-44s %8.2f\n", "the living backdrop (animated - over still)",
                animated.cpuPercent - overStill.cpuPercent);
    std::printf("  %-44s %8.2f\n", "the same at 24 frames a second: the screen",
                (msPerFrame(overStill) - msPerFrame(floor)) * 2.4);
    std::printf("  %-44s %8.2f\n", "the same at 24 frames a second: the backdrop",
                (msPerFrame(animated) - msPerFrame(overStill)) * 2.4);
    if (o.split) {
        std::printf("  %-44s %8.2f MiB\n", "private anon of the backdrop alone over the floor",
                    mib(backdropAlone.memory.anonymousOutsideDriver() -
                        floor.memory.anonymousOutsideDriver()));
        std::printf("  %-44s %8.2f\n", "the backdrop alone over the floor",
                    backdropAlone.cpuPercent - floor.cpuPercent);
    }

    std::printf("\ntargets\n");
    verdict("animated over the floor (% of a core)", animated.cpuPercent - floor.cpuPercent, "%",
            10, false);
    // The same at the scenes' 24 frames a second, from the CPU time per frame.
    verdict("  at 24 frames a second, from ms a frame",
            (msPerFrame(animated) - msPerFrame(floor)) * 2.4, "%", 10, false);
    verdict("idle frames per second", idle.fps, "fps", 1.5, false);
    verdict("idle cpu (% of a core)", idle.cpuPercent, "%", 1, true);
    verdict("chip frames per second", chipFigures.fps, "fps", 1.5, false);
    verdict("chip cpu (% of a core)", chipFigures.cpuPercent, "%", 1, true);
    // The agent's own threads over the floor's: the software rasteriser's pixels are left out,
    // a GPU takes them on a real PC.
    const auto ownOverFloor = [&floor](const Figures& f) {
        return f.ownCpuPercent - floor.ownCpuPercent;
    };
    std::printf(
        "  the agent's own threads over the floor (%s; the floor's own %.2f %%, its "
        "llvmpipe threads %.2f %%)\n",
        qPrintable(slide), floor.ownCpuPercent, floor.cpuPercent - floor.ownCpuPercent);
    verdict("  animated lock screen, own threads", ownOverFloor(animated), "% of a core", 10,
            false);
    if (lock && backdropItem)
        verdict("  lock screen over still, own threads", ownOverFloor(overStill), "% of a core", 10,
                false);
    verdict("  idle, own threads", ownOverFloor(idle), "% of a core", 10, false);
    verdict("  chip, own threads", ownOverFloor(chipFigures), "% of a core", 10, false);
    verdict("lock private anon over the still picture",
            mib(animated.memory.anonymousOutsideDriver() - floor.memory.anonymousOutsideDriver()),
            "MiB", 60, false);
    std::printf(
        "  %-44s %8.2f MiB (with the driver's files' pages: %.2f MiB)\n", "",
        mib(animated.memory.anonymousOutsideDriver() - floor.memory.anonymousOutsideDriver()),
        mib(animated.memory.anonymous - floor.memory.anonymous));
    verdict("growth over the chip ticks (private anon)", mib(after.anonymous - before.anonymous),
            "MiB", 2, true);
    verdict("growth over the chip ticks (rss)", mib(after.rss - before.rss), "MiB", 2, true);

    window.reset();  // the screen goes before the shell it shows
    agent.app.reset();
    return 0;
}
