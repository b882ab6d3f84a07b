#include "boot_loader.h"

#include "base/preferences.h"
#include "core/api.h"
#include "core/config.h"
#include "core/controller.h"
#include "core/controller_deps.h"
#include "core/core_texts.h"
#include "core/endpoints.h"
#include "core/game_art_library.h"
#include "core/network_probe.h"
#include "core/pc_probes.h"
#include "core/stall_watch.h"
#include "features/agent_app.h"
#include "features/window_mode.h"
#include "music/agent_music.h"
#include "music/music_hotkeys.h"
#include "ui/palette_scope.h"

#ifdef Q_OS_WIN
#include "features/windows_guards.h"
#endif

namespace quillarene {
namespace {

// One run of the loader; it lives until it has answered.
struct BootRun {
    BootContext context;
    BootApp::Progress progress;
    std::function<void(BootApp::Outcome)> done;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<ConfigStore> store;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<GameArtLibrary> art;
    std::unique_ptr<AgentController> controller;
    std::unique_ptr<AgentMusic> music;
};

// Lets the boot screen paint between steps.
void next(const std::shared_ptr<BootRun>& run, std::function<void()> step) {
    run->context.clock->callLater(0, nullptr, std::move(step));
}

}  // namespace

void bootLoad(const BootContext& context, BootApp::Progress progress,
              std::function<void(BootApp::Outcome)> done) {
    auto run = std::make_shared<BootRun>();
    run->context = context;
    run->progress = std::move(progress);
    run->done = std::move(done);

    run->progress(texts::bootReadingSettings, 0.15);
    next(run, [run] {
        // Before anything reads the API origin (the art library keeps its own copy).
        Endpoints::takeApiBaseFromEnvironment(run->context.developer);
        if (run->context.developer)
            run->preferences = std::make_unique<MemoryPreferences>();
        else
            run->preferences =
                std::make_unique<SettingsPreferences>(agentDataFile(QStringLiteral("prefs.ini")));
        run->api = std::make_unique<ApiClient>(nullptr, run->context.clock);
        // The data folder follows the mode, so a developer run caches beside its own files.
        run->art = std::make_unique<GameArtLibrary>(*run->api, *run->preferences,
                                                    agentDataFile(QStringLiteral("art")),
                                                    run->context.artHosts);
        run->store = std::make_unique<ConfigStore>(agentDataFile(QStringLiteral("agent.json")),
                                                   *run->context.clock);
        // The probe pings the cloud API's host; each owner builds its own baselines.
        const bool developer = run->context.developer;
        Clock& clock = *run->context.clock;
        const QString pingHost = cloudPingHost();
        std::shared_ptr<TelemetryExtra> probe = run->context.makeNetworkProbe
                                                    ? run->context.makeNetworkProbe(pingHost)
                                                    : makeNetworkProbe(pingHost, clock, developer);
        std::shared_ptr<SystemSampler> sampler = run->context.makeSystemSampler
                                                     ? run->context.makeSystemSampler()
                                                     : makeSystemSampler(developer);
        ControllerDeps deps;
        deps.ownedExtras = {std::move(probe)};
        deps.ownedSampler = std::move(sampler);
        deps.store = run->store.get();
        deps.clock = run->context.clock;
        deps.developer = run->context.developer;
        deps.shell = run->context.shell;
        ApiClient* api = run->api.get();
        deps.api = api;
        deps.fetchImage = [api](const QString& url, QObject* context,
                                std::function<void(std::optional<QByteArray>)> done) {
            api->fetchImage(url, context, std::move(done));
        };
        run->controller = std::make_unique<AgentController>(std::move(deps));

        run->progress(texts::bootConnectingHub, 0.45);
        // The controller's first save persists a fresh machine id; a failure ends the run.
        run->controller->start([run](std::optional<QString> error) {
            if (error) {
                // Nothing of a failed run outlives it: a retry builds everything anew.
                run->controller.reset();
                run->art.reset();
                run->api.reset();
                run->done(QStringLiteral("the controller did not start: ") + *error);
                return;
            }
            next(run, [run] {
                run->progress(texts::bootPreparingImages, 0.8);
                run->art->load();  // not waited for
                AgentController* controller = run->controller.get();
                if (!run->context.developer) {
                    // Lives with the controller, whose view it names.
                    auto* stalls = new StallWatch(
                        agentDataFile(QStringLiteral("stalls.log")),
                        [controller] { return agentViewName(controller->view()); },
                        *run->context.clock, controller);
                    stalls->start();
                }
                run->music = std::make_unique<AgentMusic>(
                    !run->context.developer, *run->preferences, [controller] {
                        const AgentView v = controller->view();
                        return v == AgentView::home || v == AgentView::active;
                    });
                QObject::connect(controller, &AgentController::viewChanged, run->music.get(),
                                 &AgentMusic::onSessionChanged);
                ApiClient* api = run->api.get();
                AgentMusic* music = run->music.get();
                run->music->loadJamendoKey([api, music](auto done, auto failed) {
                    api->musicJamendoKey(music,
                                         [done, failed](ApiResult<std::optional<QString>> r) {
                                             if (r.ok())
                                                 done(r.value());
                                             else
                                                 failed();
                                         });
                });
                // Media keys and Ctrl+Alt combinations, outside developer mode only.
                if (music->hotKeys())
                    music->setHotkeys(std::make_unique<MusicHotkeys>(
                        [music](MusicKeyAction a) { music->onHotkey(a); }, *run->context.clock));
                // The guards exist outside developer mode only, and only where Windows is.
                std::unique_ptr<KeyGuard> keyGuard;
                std::unique_ptr<ScreenGuard> screenGuard;
#ifdef Q_OS_WIN
                if (!run->context.developer) {
                    keyGuard = std::make_unique<WindowsKeyGuard>();
                    screenGuard = std::make_unique<WindowsScreenGuard>(run->context.windowHandle);
                }
#endif
                // It lives as long as the music service that it watches; the loader keeps no
                // reference.
                new WindowModeDriver(*controller, run->context.developer, std::move(keyGuard),
                                     *music, std::move(screenGuard), run->context.windows,
                                     *run->context.clock, music);
                next(run, [run] {
                    run->progress(texts::bootReady, 0.98);
                    auto theme = std::make_unique<ThemeController>(*run->preferences);
                    auto app = std::make_unique<AgentApp>(
                        std::move(run->preferences), std::move(run->api), std::move(run->store),
                        std::move(run->controller), std::move(run->music), run->context.developer,
                        std::move(run->art));
                    app->setTheme(std::move(theme));
                    run->done(std::move(app));
                });
            });
        });
    });
}

}  // namespace quillarene
