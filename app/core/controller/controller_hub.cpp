// The controller's side that faces the hub: link, session state, settings, commands and
// telemetry.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include "base/ordered_json.h"
#include "base/process_runner.h"
#include "core/areas/admin_gate.h"
#include "core/areas/copy_jobs.h"
#include "core/areas/event_queue.h"
#include "core/areas/launching.h"
#include "core/areas/session_clock.h"
#include "core/areas/topup_flow.h"
#include "core/areas/update_watch.h"
#include "core/controller/controller.h"
#include "core/network/telemetry_extra.h"
#include "core/pc/system_stats.h"
#include "core/runtime/config.h"
#include "core/runtime/core_texts.h"
#include "core/steam/agent_services.h"
#include "core/steam/steam_session.h"
#include "core/talk/talk_companion.h"
#include "game_share/library/game_library.h"
#include "lan/agent_link.h"
#include "lan/frame.h"
#include "lan/game_transfer.h"
#include "lan/hotkey.h"
#include "lan/weather.h"

namespace quillarene {

// Runs the link to the hub: connectHub builds an AgentLink and wires its signals to the handlers
// here, which turn incoming states, settings and commands into calls on the rest of the
// controller. Session start and end are found by comparing the previous mode with the incoming
// one, and a fatal link error ends a running session along the same path. Settings are merged into
// config_ and saved when something differs. Telemetry goes the other way, joining a fresh sample
// with extra values that gatherExtras collected earlier.
bool AgentController::connectHub() {
    disconnectHub();
    if (!config_->hubHost) return false;
    std::optional<QByteArray> secret;
    if (config_->secretHex) {
        secret = hexDecode(*config_->secretHex);
        // A stored secret that cannot be decoded stops the connection here, after the old link is
        // already gone; having no secret at all is allowed and passes on an empty optional.
        if (!secret) return false;
    }
    AgentLinkOptions options;
    options.agentId = config_->agentId;
    options.secret = secret;
    options.appVersion = QString::fromLatin1(kAppVersion);
    link_ = std::make_unique<AgentLink>(*config_->hubHost, config_->hubPort, config_->machineId,
                                        config_->name, options, clock_);
    // Connected before start() so that nothing the link emits while starting is missed.
    connect(link_.get(), &AgentLink::states, this, &AgentController::onState);
    connect(link_.get(), &AgentLink::statuses, this, &AgentController::onStatus);
    connect(link_.get(), &AgentLink::configs, this, &AgentController::onConfig);
    connect(link_.get(), &AgentLink::commands, this, &AgentController::onCommand);
    connect(link_.get(), &AgentLink::fatalReasons, this, &AgentController::onFatal);
    link_->start();
    startTransferServer();
    return true;
}

void AgentController::disconnectHub() {
    copies_->stopServer();
    if (!link_) return;
    // The member is emptied and the signals are cut first, so the old link cannot reach the
    // handlers while it is being disposed. Deletion waits for dispose to report back and then for
    // the event loop, because onFatal gets here from a signal of this same link and the sender
    // must outlive its own emit.
    AgentLink* old = link_.release();
    old->disconnect(this);
    old->dispose([old] { old->deleteLater(); });
}

void AgentController::onState(const AgentState& state) {
    // Has to be read before takeState stores the new state, or the change could not be seen.
    // Locked followed by active gives false and true, so the start steps run; active followed by
    // active runs neither start nor end steps.
    const bool wasActive = session_->lastMode() == AgentMode::active;
    const bool isActive = state.mode == AgentMode::active;
    session_->takeState(state);
    if (isActive && !wasActive) {
        library_.onSessionStarted();
        takeSessionSnapshot();
        steam_->restoreSteam();
    }
    // Entered on each state that is not active, repeated ones included, while the device restore
    // inside needs the change from active.
    if (!isActive) {
        topups_->clear();
        launching_->forgetProcess();
        if (wasActive) restoreSessionSnapshot();
    }
    if (state.message && !state.message->isEmpty() && !isActive) showMessage(*state.message);
    // The customer's tokens leave the PC with the session.
    if (wasActive && !isActive) talk_->removeSessionFiles();
    if (wasActive && !isActive) endSteamSession();
}

void AgentController::setLinkStatus(LinkStatus status) {
    // Compared before the member is overwritten. session_ is told each time, but linkChanged goes
    // out only on a real change.
    const bool moved = status != linkStatus_;
    linkStatus_ = status;
    session_->setLinkStatus(status);
    if (moved) emit linkChanged();
}

void AgentController::onStatus(LinkStatus status) {
    setLinkStatus(status);
    if (status == LinkStatus::online) {
        flushEvents();
        sendTelemetry();
        library_.onLinkOnline();
    }
}

void AgentController::onFatal(const QString&) {
    // A session still running ends as if the hub had locked the PC.
    if (session_->lastMode() == AgentMode::active) {
        // Copies the last known state and changes just the mode and message, so onState sees
        // active turn to locked and runs the normal end of session without showing an old message.
        AgentState locked = session_->state().value_or(AgentState{});
        locked.mode = AgentMode::locked;
        locked.message.reset();
        onState(locked);
    }
    // Comes after the session has ended, as the steps above may still need the stored identity.
    // Saving the cleared values means a later connectHub starts without agent id or secret.
    config_->agentId.reset();
    config_->secretHex.reset();
    saveConfig();
    disconnectHub();
    session_->clearState();
    setLinkStatus(LinkStatus::disconnected);
    configUpdated();
}

void AgentController::onConfig(const HubConfig& hub) {
    AgentConfig& config = *config_;
    bool changedConfig = false;
    // Weather lives in memory only and does not set changedConfig, so a message that brings
    // nothing but new weather causes no save.
    if (hub.wx && (!weather_ || !(*weather_ == *hub.wx))) {
        weather_ = std::make_unique<WeatherInfo>(*hub.wx);
        emit weatherChanged();
    }
    if (hub.gid && hub.gid != config.gamenetId) {
        config.gamenetId = hub.gid;
        changedConfig = true;
    }
    if (hub.apps) {
        // Lists are compared by their compact JSON text, so the order of the apps counts: A, B
        // against B, A is a change.
        auto text = [](const QList<QJsonObject>& apps) {
            QJsonArray a;
            for (const auto& o : apps) a.append(o);
            return QJsonDocument(a).toJson(QJsonDocument::Compact);
        };
        if (text(*hub.apps) != text(config.apps)) {
            config.apps = *hub.apps;
            syncGameInfo();
            changedConfig = true;
        }
    }
    if (hub.sp && !(*hub.sp == config.steam)) {
        config.steam = *hub.sp;
        syncGameInfo();
        changedConfig = true;
    }
    if (hub.gn && hub.gn != config.gamenetName) {
        config.gamenetName = hub.gn;
        changedConfig = true;
    }
    // Taken without the presence check used for the other fields, so a message with no logo clears
    // the stored one.
    if (hub.gl != config.gamenetLogo) {
        config.gamenetLogo = hub.gl;
        changedConfig = true;
    }
    if (const auto hk = normalizeHotkey(hub.hk); hk && hk != config.hotkey) {
        config.hotkey = hk;
        changedConfig = true;
    }
    // Only the hash decides: an admin entry that differs elsewhere but has the same hash leaves
    // the stored one in place.
    if (hub.admin && (!config.admin || config.admin->hash != hub.admin->hash)) {
        config.admin = hub.admin;
        changedConfig = true;
    }
    if (!changedConfig) return;
    saveConfig();
    refreshLogo();
    configUpdated();
}

// Dispatches on "kind"; an unknown kind matches no branch and is ignored.
void AgentController::onCommand(const QJsonObject& command) {
    const QString kind = command.value("kind").toString();
    if (kind == QLatin1String("message")) {
        const QString text = command.value("text").toString();
        if (!text.isEmpty()) showMessage(text);
    } else if (kind == QLatin1String("update")) {
        requestUpdate();
    } else if (kind == QLatin1String("plugin-install")) {
        if (command.value("name") == QJsonValue("talk")) talk_->installTalk();
    } else if (kind == QLatin1String("topup")) {
        const auto status = TopupStatus::fromJson(command);
        // A top-up status counts only during an active session; onState clears the top-ups once
        // the mode is anything else.
        if (status && session_->isActive()) topups_->setStatus(*status);
    } else if (kind == QLatin1String("copy-game")) {
        if (const auto order = CopyCommand::fromJson(command)) runCopyJob(*order);
    } else if (kind == QLatin1String("copy-cancel")) {
        copies_->cancel(command.value("job").toString());
    } else if (kind == QLatin1String("admin")) {
        enterAdminFromHub();
    } else if (kind == QLatin1String("restart") || kind == QLatin1String("shutdown")) {
        if (developer_)
            showMessage(texts::developerCommandSkipped(kind));
        else
            systemPower(kind);
    }
}

void AgentController::systemPower(const QString& kind) {
    // Windows waits five seconds (/t 5) and then closes running programs without asking (/f).
    const QStringList args = kind == QLatin1String("restart") ? QStringList{"/r", "/t", "5", "/f"}
                                                              : QStringList{"/s", "/t", "5", "/f"};
    runner_.run(QStringLiteral("shutdown"), args, 30000, this, {});
}

std::optional<WireJson> AgentController::telemetryData() {
    const auto sample = sampler_.sample();
    if (!sample) return std::nullopt;
    // Outside a session the name is cleared before it is read below, so "app" carries no program
    // of the previous customer.
    if (!session_->isActive()) launching_->setLastLaunchedName(std::nullopt);
    const std::optional<QString>& app = launching_->lastLaunchedName();
    WireJson o = sample->toWireJson();
    // Extras are used only while younger than kExtrasMaxAgeMs; older ones are left out rather than
    // sent as current. The monotonic clock keeps a change of the PC's time from affecting the age.
    if (extrasAtMs_ && clock_.monotonicMs() - *extrasAtMs_ < kExtrasMaxAgeMs)
        for (const auto& [key, value] : extraData_) o.add(key, WireJson::fromJsonValue(value));
    if (link_ && link_->hubMs()) o.add("hubMs", WireJson::fromInteger(*link_->hubMs()));
    o.add("app", app ? WireJson::fromString(*app) : WireJson());
    o.add("rss", WireJson::fromInteger(currentRssMb()));
    return o;
}

void AgentController::sendTelemetry() {
    // Telemetry is dropped, not queued, when the link is not online.
    if (!link_ || link_->status() != LinkStatus::online) return;
    if (const auto data = telemetryData()) link_->sendWireEvent(QStringLiteral("telemetry"), *data);
}

// Asks the extras one after another and swaps the results in as a whole at the end, so
// telemetryData keeps using the previous set meanwhile. With no extras, or with a round already
// running, done is called at once and does not wait for that round.
void AgentController::gatherExtras(std::function<void()> done) {
    if (extras_.empty() || collecting_) {
        if (done) done();
        return;
    }
    collecting_ = true;
    struct Gathering {
        std::vector<std::pair<QString, QJsonValue>> data;
        size_t index = 0;
        std::function<void()> done;
        std::function<void()> next;
    };
    auto g = std::make_shared<Gathering>();
    g->done = std::move(done);
    QPointer<AgentController> self(this);
    g->next = [this, self, g] {
        // The queued call below runs on qApp, not on the controller, so it can arrive after the
        // controller is gone.
        if (!self) return;
        if (g->index >= extras_.size()) {
            extraData_ = std::move(g->data);
            extrasAtMs_ = clock_.monotonicMs();
            collecting_ = false;
            // Moved into a local because clearing next destroys the lambda that is running,
            // captures included; from there on only locals may be touched.
            auto finished = std::move(g->done);
            g->next = nullptr;  // break the cycle
            if (finished) finished();
            return;
        }
        TelemetryExtra* extra = extras_[g->index++];
        // Shared by the answer and the timeout so that whichever comes first wins. If the first of
        // two extras times out, the second is asked, and a late answer from the first is ignored.
        auto settled = std::make_shared<bool>(false);
        auto timer = std::shared_ptr<Timer>(clock_.createTimer());
        auto proceed = [g, settled, timer](std::optional<QJsonObject> keys) {
            if (*settled) return;
            *settled = true;
            timer->stop();
            if (keys)
                for (auto it = keys->begin(); it != keys->end(); ++it) {
                    // A key reported twice keeps its first position but takes the later value:
                    // a=1, b=2 followed by a=3 gives a=3, b=2.
                    auto found = std::find_if(g->data.begin(), g->data.end(),
                                              [&](const auto& kv) { return kv.first == it.key(); });
                    if (found != g->data.end())
                        found->second = it.value();
                    else
                        g->data.emplace_back(it.key(), it.value());
                }
            // Continue on the next turn so a synchronous extra cannot recurse deeply.
            QMetaObject::invokeMethod(
                qApp,
                [g] {
                    if (g->next) g->next();
                },
                Qt::QueuedConnection);
        };
        timer->setSingleShot(true);
        connect(timer.get(), &Timer::timeout, this, [proceed] { proceed(std::nullopt); });
        // Started before collect, so an extra that answers synchronously finds a running timer to
        // stop.
        timer->start(kExtraTimeoutMs);
        extra->collect(this, proceed);
    };
    g->next();
}

}  // namespace quillarene
