#include "main.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/platform.h"
#include "boot_loader.h"
#include "core/runtime/config.h"
#include "core/runtime/developer_mode.h"
#include "core/runtime/frame_guard.h"
#include "core/runtime/perf_mode.h"
#include "features/kiosk/window_manager.h"
#include "features/kiosk/windows_guards.h"
#include "features/shell/agent_app.h"
#include "features/shell/boot_app.h"
#include "features/shell/quick_frame_timings.h"
#include "features/trailer/trailer_surface.h"
#include "qml/qml_engine.h"
#include "single_instance.h"
#include "ui/style/fonts.h"
#include "ui/style/qml_files.h"

namespace quillarene {

StartupOptions parseOptions(const QStringList& args) {
    return StartupOptions{args.contains(QStringLiteral("--dev")),
                          args.contains(QStringLiteral("--shell"))};
}

bool userGatePasses(const std::optional<QString>& onlyUser, const QString& userName) {
    if (!onlyUser) return true;
    return onlyUser->toLower() == userName.toLower();
}

bool wantsFrameGuard(bool developer, const std::optional<QString>& perf) {
    return !developer && (!perf || *perf == QLatin1String("auto"));
}

void tuneHeapForPictures() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, kHeapTopKept);
#endif
}

void tuneSceneGraphForMemory() {
    for (const char* name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"})
        if (!qEnvironmentVariableIsSet(name)) qputenv(name, "1024");
}

int agentMain(const QStringList& args, const AgentHooks& hooks) {
    tuneHeapForPictures();
    tuneSceneGraphForMemory();
    // 1-2. Options first: the data folder depends on developer mode.
    const StartupOptions options = parseOptions(args);
    setDeveloperMode(options.developer);
    bool configured = false;
    std::optional<QString> perf;

    // 3. Outside developer mode: configuration, user gate.
    if (!options.developer) {
        ConfigStore store(agentDataFile(QStringLiteral("agent.json")));
        const AgentConfig config = store.load();
        const QString user = qEnvironmentVariable("USERNAME");
        if (!userGatePasses(config.onlyUser, user)) return 0;
        configured = config.isConfigured();
        perf = config.perf;
    }

    // 4. One agent at a time; the guard lives as long as the process.
    auto instance =
        std::make_unique<SingleInstanceGuard>(SingleInstanceGuard::nameFor(options.developer));
    if (!instance->acquire()) return 0;

    // 5. Lite mode before the first frame.
    choosePerfMode(options.developer
                       ? std::nullopt
                       : std::optional<QString>(agentDataFile(QStringLiteral("perf-lite.flag"))),
                   perf);

    // Persian of Iran is the agent's one locale (the toolkit's own texts follow it).
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    loadAppFonts();
    // Trailers play through libmpv; its disk cache lives in the agent's temporary folder.
    setTrailerSurfaceBuilder(trailerVideoSurface(
        SystemClock::instance(),
        {QDir(QDir::tempPath()).filePath(QStringLiteral("Quillarene Agent/trailers")), {}}));

    // The window and its manager are filled in below, before the loader first runs.
    BootContext context{options.developer, options.shell, &SystemClock::instance()};
    BootApp boot(
        [&context](BootApp::Progress progress, std::function<void(BootApp::Outcome)> done) {
            bootLoad(context, std::move(progress), std::move(done));
        },
        BootApp::kMinimumMs);

    QQmlApplicationEngine engine;
    useQmlModule(engine);
    engine.setInitialProperties({{QStringLiteral("boot"), QVariant::fromValue(&boot)}});
    engine.load(qmlModuleFile(QStringLiteral("Main.qml")));
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) return 1;
    if (hooks.firstFrame)
        QObject::connect(window, &QQuickWindow::frameSwapped, window, hooks.firstFrame,
                         Qt::SingleShotConnection);

    // 6. The frame guard watches the one window from its first frame (it needs the window,
    // so it comes right after it).
    QuickFrameTimings frameTimings(window);
    std::unique_ptr<FrameGuard> frameGuard;
    if (wantsFrameGuard(options.developer, perf))
        frameGuard = FrameGuard::install(agentDataFile(QStringLiteral("perf-lite.flag")),
                                         frameTimings, SystemClock::instance());

    // 7-8. Window options, then the after-ready steps, which nothing waits for.
    // A kiosk takes the keyboard back whenever it focuses its window; developer mode only asks.
    std::unique_ptr<WindowForeground> foreground;
    if constexpr (kWindowsBuild) {
        if (!options.developer) foreground = std::make_unique<WindowsForeground>();
    }
    QtWindowManager windows(window, foreground.get());
    WindowOptions windowOptions;
    windowOptions.titleBarStyle = options.developer ? TitleBarStyle::normal : TitleBarStyle::hidden;
    windows.waitUntilReadyToShow(windowOptions, [&windows, configured] {
        if (configured) {
            windows.setSkipTaskbar(true);
            windows.setAlwaysOnTop(true);
            windows.setFullScreen(true);
        }
        windows.show();
        windows.focus();
    });
    windows.setPreventClose(!options.developer);
    QObject::connect(instance.get(), &SingleInstanceGuard::raiseRequested, window, [&windows] {
        windows.show();
        windows.focus();
    });

    // The window-mode driver takes the window over from here.
    context.windows = &windows;
    context.windowHandle = static_cast<quintptr>(window->winId());
    if (hooks.windowCreated) hooks.windowCreated(context.windowHandle);

    // 9. The boot screen runs the loader.
    boot.run();
    return QGuiApplication::exec();
}

}  // namespace quillarene
