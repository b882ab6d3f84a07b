#include "boot_loader.h"

#include <QNetworkAccessManager>

#include "base/preferences.h"
#include "core/catalogue/game_art_library.h"
#include "core/catalogue/game_info_library.h"
#include "core/cloud/api.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/network/network_probe.h"
#include "core/pc/pc_probes.h"
#include "core/runtime/config.h"
#include "core/runtime/core_texts.h"
#include "core/runtime/stall_watch.h"
#include "core/steam/steam_link_probe.h"
#include "core/steam/steam_watcher.h"
#include "features/kiosk/window_mode.h"
#include "features/shell/agent_app.h"
#include "music/agent_music.h"
#include "music/music_hotkeys.h"
#include "ui/style/palette_scope.h"

#include "base/platform.h"
#include "features/kiosk/windows_guards.h"

namespace quillarene {
namespace {

// One run of the loader, in the order of its steps. It holds what it builds until the shell
// takes it over; a failure releases all of it before answering.
class BootRun : public std::enable_shared_from_this<BootRun> {
public:
    BootRun(BootContext context, BootApp::Progress progress,
            std::function<void(BootApp::Outcome)> done)
        : context_(std::move(context)), progress_(std::move(progress)), done_(std::move(done)) {}

    void begin() {
        progress_(texts::bootReadingSettings, 0.15);
        later([](BootRun& r) { r.buildServices(); });
    }

private:
    using Step = void (BootRun::*)();

    // Steps 2 to 13: everything the controller is built over, then the controller.
    void buildServices() {
        for (Step step :
             {&BootRun::makePreferences, &BootRun::makeHttpClient, &BootRun::makeApiClient,
              &BootRun::makeArtLibrary, &BootRun::makeConfigStore, &BootRun::makeGameInfo,
              &BootRun::makeNetworkProbe, &BootRun::makeSteamWatcher, &BootRun::makeTelemetryExtras,
              &BootRun::makeSteamLinkProbe, &BootRun::makeSystemSampler,
              &BootRun::makeController}) {
            (this->*step)();
            if (failed_) return;
        }
        progress_(texts::bootConnectingHub, 0.45);
        startController();
    }

    // Steps 16 to 22, once the controller has started.
    void startServices() {
        for (Step step :
             {&BootRun::startSteamPolling, &BootRun::startArtLoad, &BootRun::makeStallWatch,
              &BootRun::makeMusic, &BootRun::makeGuards, &BootRun::makeWindowModeDriver}) {
            (this->*step)();
            if (failed_) return;
            // The images status follows the Steam polling, before the art starts loading.
            if (step == &BootRun::startSteamPolling) progress_(texts::bootPreparingImages, 0.8);
        }
        later([](BootRun& r) { r.finish(); });
    }

    // Steps 23 to 25.
    void finish() {
        progress_(texts::bootReady, 0.98);
        makeTheme();
        if (failed_) return;
        auto app = std::make_unique<AgentApp>(
            std::move(preferences_), std::move(api_), std::move(store_), std::move(controller_),
            std::move(music_), context_.developer, std::move(art_));
        app->setTheme(std::move(theme_));
        if (!done(bootstep::app, app.get())) return;
        // The shell holds the services now; the extras and the sampler live in the controller.
        extras_.clear();
        networkProbe_.reset();
        steamWatcher_.reset();
        linkProbe_.reset();
        sampler_.reset();
        done_(std::move(app));
    }

    void makePreferences() {
        // Before anything reads the API origin (the art library keeps its own copy).
        Endpoints::takeApiBaseFromEnvironment(context_.developer);
        if (context_.developer)
            preferences_ = std::make_unique<MemoryPreferences>();
        else
            preferences_ =
                std::make_unique<SettingsPreferences>(agentDataFile(QStringLiteral("prefs.ini")));
        done(bootstep::preferences);
    }

    void makeHttpClient() {
        http_ = std::make_unique<QNetworkAccessManager>();
        done(bootstep::httpClient, http_.get());
    }

    void makeApiClient() {
        api_ = std::make_unique<ApiClient>(http_.get(), context_.clock);
        // The client keeps its transport for as long as it lives.
        http_.release()->setParent(api_.get());
        done(bootstep::apiClient, api_.get());
    }

    void makeArtLibrary() {
        // The data folder follows the mode, so a developer run caches beside its own files.
        art_ = std::make_unique<GameArtLibrary>(
            *api_, *preferences_, agentDataFile(QStringLiteral("art")), context_.artHosts);
        done(bootstep::artLibrary, art_.get());
    }

    void makeConfigStore() {
        store_ = std::make_unique<ConfigStore>(agentDataFile(QStringLiteral("agent.json")),
                                               *context_.clock);
        done(bootstep::configStore, store_.get());
    }

    void makeGameInfo() {
        gameInfo_ = std::make_shared<GameInfoLibrary>(*api_, *art_, *preferences_, *context_.clock);
        done(bootstep::gameInfo, gameInfo_.get());
    }

    void makeNetworkProbe() {
        // The probe pings the cloud API's host; each owner builds its own baselines.
        const QString host = cloudPingHost();
        networkProbe_ = context_.makeNetworkProbe ? context_.makeNetworkProbe(host)
                                                  : quillarene::makeNetworkProbe(
                                                        host, *context_.clock, context_.developer);
        done(bootstep::networkProbe);
    }

    void makeSteamWatcher() {
        steamWatcher_ = quillarene::makeSteamWatcher(*context_.clock);
        done(bootstep::steamWatcher, steamWatcher_.get());
    }

    void makeTelemetryExtras() {
        extras_ = {networkProbe_, steamWatcher_};
        done(bootstep::telemetryExtras);
    }

    // The Steam chip's questions, over a watcher of its own.
    void makeSteamLinkProbe() {
        linkProbe_ = std::make_shared<RealSteamLinkProbe>(
            quillarene::makeSteamWatcher(*context_.clock), *context_.clock);
        done(bootstep::steamLinkProbe, linkProbe_.get());
    }

    void makeSystemSampler() {
        sampler_ = context_.makeSystemSampler ? context_.makeSystemSampler()
                                              : quillarene::makeSystemSampler(context_.developer);
        done(bootstep::systemSampler);
    }

    void makeController() {
        ControllerDeps deps;
        deps.ownedExtras = extras_;
        deps.ownedSampler = sampler_;
        deps.store = store_.get();
        deps.clock = context_.clock;
        deps.developer = context_.developer;
        deps.shell = context_.shell;
        deps.transferPort = context_.transferPort;
        deps.steam.ownedProbe = linkProbe_;
        ApiClient* api = api_.get();
        deps.api = api;
        deps.gameInfo = gameInfo_;
        deps.fetchImage = [api](const QString& url, QObject* context,
                                std::function<void(std::optional<QByteArray>)> done) {
            api->fetchImage(url, context, std::move(done));
        };
        controller_ = std::make_unique<AgentController>(std::move(deps));
        done(bootstep::controller, controller_.get());
    }

    void startController() {
        // The first save persists a fresh machine id; a failed save or hub set-up ends the run.
        // The run lives at least until the controller answers.
        controller_->start([self = shared_from_this()](std::optional<QString> error) {
            if (self->failed_) return;
            if (error) return self->fail(QStringLiteral("the controller did not start: ") + *error);
            if (!self->done(bootstep::controllerStart, self->controller_.get())) return;
            self->later([](BootRun& r) { r.startServices(); });
        });
    }

    void startSteamPolling() {
        controller_->startSteamPolling();
        done(bootstep::steamPolling);
    }

    void startArtLoad() {
        art_->load();  // not waited for
        done(bootstep::artLoad, art_.get());
    }

    void makeStallWatch() {
        if (context_.developer) return;
        AgentController* controller = controller_.get();
        // Lives with the controller, whose view it names.
        auto* stalls = new StallWatch(
            agentDataFile(QStringLiteral("stalls.log")),
            [controller] { return agentViewName(controller->view()); }, *context_.clock,
            controller);
        stalls->start();
        done(bootstep::stallWatch, stalls);
    }

    void makeMusic() {
        AgentController* controller = controller_.get();
        music_ = std::make_unique<AgentMusic>(!context_.developer, *preferences_, [controller] {
            const AgentView v = controller->view();
            return v == AgentView::Home || v == AgentView::Active;
        });
        QObject::connect(controller, &AgentController::viewChanged, music_.get(),
                         &AgentMusic::onSessionChanged);
        ApiClient* api = api_.get();
        AgentMusic* music = music_.get();
        music_->loadJamendoKey([api, music](auto done, auto failed) {
            api->musicJamendoKey(music, [done, failed](ApiResult<std::optional<QString>> r) {
                if (r.ok())
                    done(r.value());
                else
                    failed();
            });
        });
        // Media keys and Ctrl+Alt combinations, outside developer mode only.
        if (music_->hotKeys())
            music_->setHotkeys(std::make_unique<MusicHotkeys>(
                [music](MusicKeyAction a) { music->onHotkey(a); }, *context_.clock));
        done(bootstep::music, music_.get());
    }

    // Outside developer mode only; in developer mode neither guard exists.
    void makeGuards() {
        if (context_.developer) return;
        if (context_.makeKeyGuard) {
            keyGuard_ = context_.makeKeyGuard();
        } else if constexpr (kWindowsBuild) {
            keyGuard_ = std::make_unique<WindowsKeyGuard>();
        }
        if (!done(bootstep::keyGuard)) return;
        if (context_.makeScreenGuard) {
            screenGuard_ = context_.makeScreenGuard();
        } else if constexpr (kWindowsBuild) {
            screenGuard_ = std::make_unique<WindowsScreenGuard>(context_.windowHandle);
        }
        done(bootstep::screenGuard);
    }

    void makeWindowModeDriver() {
        // It lives as long as the music service that it watches; the loader keeps no
        // reference.
        auto* driver = new WindowModeDriver(*controller_, context_.developer, std::move(keyGuard_),
                                            *music_, std::move(screenGuard_), context_.windows,
                                            *context_.clock, music_.get());
        done(bootstep::windowModeDriver, driver);
    }

    void makeTheme() {
        theme_ = std::make_unique<ThemeController>(*preferences_);
        done(bootstep::theme, theme_.get());
    }

    // Tells the context of a finished step; false when the run has failed at it.
    bool done(const char* step, QObject* built = nullptr) {
        if (failed_) return false;
        if (context_.onStep) {
            if (std::optional<QString> error = context_.onStep(QString::fromLatin1(step), built))
                fail(*error);
        }
        return !failed_;
    }

    // Nothing of a failed run outlives it: all it built goes, then the boot screen hears why.
    // Both wait for the next turn, so no service is deleted inside its own call.
    void fail(QString why) {
        failed_ = true;
        later([why = std::move(why)](BootRun& r) {
            r.release();
            r.done_(why);
        });
    }

    // Newest first, each before what it was built over.
    void release() {
        theme_.reset();
        screenGuard_.reset();
        keyGuard_.reset();
        music_.reset();       // with the window-mode driver
        controller_.reset();  // with the stall watch, the hub link and the transfer server
        sampler_.reset();
        linkProbe_.reset();
        extras_.clear();
        steamWatcher_.reset();
        networkProbe_.reset();
        gameInfo_.reset();
        store_.reset();
        art_.reset();
        api_.reset();  // with the HTTP client
        http_.reset();
        preferences_.reset();
    }

    // Runs f on the next turn of the event loop, so the boot screen paints between steps.
    void later(std::function<void(BootRun&)> f) {
        context_.clock->callLater(0, nullptr,
                                  [self = shared_from_this(), f = std::move(f)] { f(*self); });
    }

    BootContext context_;
    BootApp::Progress progress_;
    std::function<void(BootApp::Outcome)> done_;
    bool failed_ = false;

    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<QNetworkAccessManager> http_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<GameArtLibrary> art_;
    std::unique_ptr<ConfigStore> store_;
    std::shared_ptr<GameInfoLibrary> gameInfo_;
    std::shared_ptr<TelemetryExtra> networkProbe_;
    std::shared_ptr<SteamWatcher> steamWatcher_;
    std::vector<std::shared_ptr<TelemetryExtra>> extras_;
    std::shared_ptr<RealSteamLinkProbe> linkProbe_;
    std::shared_ptr<SystemSampler> sampler_;
    std::unique_ptr<AgentController> controller_;
    std::unique_ptr<AgentMusic> music_;
    std::unique_ptr<KeyGuard> keyGuard_;
    std::unique_ptr<ScreenGuard> screenGuard_;
    std::unique_ptr<ThemeController> theme_;
};

}  // namespace

void bootLoad(const BootContext& context, BootApp::Progress progress,
              std::function<void(BootApp::Outcome)> done) {
    std::make_shared<BootRun>(context, std::move(progress), std::move(done))->begin();
}

}  // namespace quillarene
