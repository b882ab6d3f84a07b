// The controller's side that faces the hub: link, session state, settings, commands, events
// and telemetry.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include "core/controller.h"
#include "core/core_texts.h"
#include "core/time_format.h"
#include "lan/frame.h"
#include "lan/game_transfer.h"
#include "lan/hotkey.h"

namespace quillarene {

bool AgentController::connectHub() {
    disconnectHub();
    if (!config_.hubHost) return false;
    std::optional<QByteArray> secret;
    if (config_.secretHex) {
        secret = hexDecode(*config_.secretHex);
        if (!secret) return false;
    }
    AgentLinkOptions options;
    options.agentId = config_.agentId;
    options.secret = secret;
    options.appVersion = QString::fromLatin1(kAppVersion);
    link_ = std::make_unique<AgentLink>(*config_.hubHost, config_.hubPort, config_.machineId,
                                        config_.name, options, clock_);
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
    if (std::unique_ptr<GameTransferServer> server = std::move(transferServer_)) server->stop();
    if (!link_) return;
    AgentLink* old = link_.release();
    old->disconnect(this);
    old->dispose([old] { old->deleteLater(); });
}

void AgentController::onState(const AgentState& state) {
    const bool wasActive = lastMode_ == AgentMode::active;
    state_ = state;
    stateAtMs_ = clock_.monotonicMs();
    lastMode_ = state.mode;
    const bool isActive = state.mode == AgentMode::active;

    if (isActive && !wasActive) {
        homeFlag_ = true;
        library_.onSessionStarted();
        takeSessionSnapshot();
        services_.restoreSteam();
    }
    if (!isActive) {
        homeFlag_ = false;
        topup_.reset();
        launchedProcess_.reset();
        if (wasActive) restoreSessionSnapshot();
    }
    writeStateFile();
    if (state.message && !state.message->isEmpty() && !isActive) showMessage(*state.message);
    if (wasActive && !isActive && config_.cleanOnLock && !developer_) services_.endSteamSession();
    emit changed();
}

void AgentController::onStatus(LinkStatus status) {
    linkStatus_ = status;
    if (status == LinkStatus::online) {
        flushEvents();
        sendTelemetry();
        library_.onLinkOnline();
    }
    emit changed();
}

void AgentController::onFatal(const QString&) {
    // A session still running ends as if the hub had locked the PC.
    if (lastMode_ == AgentMode::active) {
        AgentState locked = state_.value_or(AgentState{});
        locked.mode = AgentMode::locked;
        locked.message.reset();
        onState(locked);
    }
    config_.agentId.reset();
    config_.secretHex.reset();
    saveConfig();
    disconnectHub();
    state_.reset();
    stateAtMs_.reset();
    lastMode_.reset();
    linkStatus_ = LinkStatus::disconnected;
    emit changed();
}

void AgentController::onConfig(const HubConfig& hub) {
    bool changedConfig = false;
    if (hub.wx) weather_ = hub.wx;
    if (hub.gid && hub.gid != config_.gamenetId) {
        config_.gamenetId = hub.gid;
        changedConfig = true;
    }
    if (hub.apps) {
        auto text = [](const QList<QJsonObject>& apps) {
            QJsonArray a;
            for (const auto& o : apps) a.append(o);
            return QJsonDocument(a).toJson(QJsonDocument::Compact);
        };
        if (text(*hub.apps) != text(config_.apps)) {
            config_.apps = *hub.apps;
            services_.syncGameInfo();
            changedConfig = true;
        }
    }
    if (hub.sp && !(*hub.sp == config_.steam)) {
        config_.steam = *hub.sp;
        services_.syncGameInfo();
        changedConfig = true;
    }
    if (hub.gn && hub.gn != config_.gamenetName) {
        config_.gamenetName = hub.gn;
        changedConfig = true;
    }
    if (hub.gl != config_.gamenetLogo) {
        config_.gamenetLogo = hub.gl;
        changedConfig = true;
    }
    if (const auto hk = normalizeHotkey(hub.hk); hk && hk != config_.hotkey) {
        config_.hotkey = hk;
        changedConfig = true;
    }
    if (hub.admin && (!config_.admin || config_.admin->hash != hub.admin->hash)) {
        config_.admin = hub.admin;
        changedConfig = true;
    }
    if (changedConfig) {
        saveConfig();
        refreshLogo();
    }
    emit changed();
}

void AgentController::onCommand(const QJsonObject& command) {
    const QString kind = command.value("kind").toString();
    if (kind == QLatin1String("message")) {
        const QString text = command.value("text").toString();
        if (!text.isEmpty()) showMessage(text);
    } else if (kind == QLatin1String("update")) {
        requestUpdate();
    } else if (kind == QLatin1String("plugin-install")) {
        if (command.value("name") == QJsonValue("talk")) services_.installTalk();
    } else if (kind == QLatin1String("topup")) {
        const auto status = TopupStatus::fromJson(command);
        if (status && state_ && state_->mode == AgentMode::active) setTopup(*status);
    } else if (kind == QLatin1String("copy-game")) {
        if (const auto order = CopyCommand::fromJson(command)) runCopyJob(*order);
    } else if (kind == QLatin1String("copy-cancel")) {
        cancelCopyJob(command.value("job").toString());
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
    const QStringList args = kind == QLatin1String("restart") ? QStringList{"/r", "/t", "5", "/f"}
                                                              : QStringList{"/s", "/t", "5", "/f"};
    runner_.run(QStringLiteral("shutdown"), args, 30000, this, {});
}

void AgentController::queueEvent(const QString& kind, const QJsonObject& data) {
    QJsonObject copy = data;
    copy.insert("at", isoLocalTime(clock_.now()));
    events_.push_back(QJsonObject{{"kind", kind}, {"data", copy}});
    flushEvents();
}

void AgentController::flushEvents() {
    while (link_ && link_->status() == LinkStatus::online && !events_.empty()) {
        const QJsonObject event = events_.front();
        if (!link_->sendEvent(event.value("kind").toString(), event.value("data").toObject()))
            return;
        events_.erase(events_.begin());
    }
}

std::optional<WireJson> AgentController::telemetryData() {
    const auto sample = sampler_.sample();
    if (!sample) return std::nullopt;
    if (!state_ || state_->mode != AgentMode::active) lastLaunchedName_.reset();
    WireJson o = sample->toWireJson();
    if (extrasAtMs_ && clock_.monotonicMs() - *extrasAtMs_ < kExtrasMaxAgeMs)
        for (const auto& [key, value] : extraData_) o.add(key, WireJson::fromJsonValue(value));
    if (link_ && link_->hubMs()) o.add("hubMs", WireJson::fromInteger(*link_->hubMs()));
    o.add("app", lastLaunchedName_ ? WireJson::fromString(*lastLaunchedName_) : WireJson());
    o.add("rss", WireJson::fromInteger(currentRssMb()));
    return o;
}

void AgentController::sendTelemetry() {
    if (!link_ || link_->status() != LinkStatus::online) return;
    if (const auto data = telemetryData()) link_->sendWireEvent(QStringLiteral("telemetry"), *data);
}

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
        if (!self) return;
        if (g->index >= extras_.size()) {
            extraData_ = std::move(g->data);
            extrasAtMs_ = clock_.monotonicMs();
            collecting_ = false;
            auto finished = std::move(g->done);
            g->next = nullptr;  // break the cycle
            if (finished) finished();
            return;
        }
        TelemetryExtra* extra = extras_[g->index++];
        auto settled = std::make_shared<bool>(false);
        auto timer = std::shared_ptr<Timer>(clock_.createTimer());
        auto proceed = [g, settled, timer](std::optional<QJsonObject> keys) {
            if (*settled) return;
            *settled = true;
            timer->stop();
            if (keys)
                for (auto it = keys->begin(); it != keys->end(); ++it) {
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
        timer->start(kExtraTimeoutMs);
        extra->collect(this, proceed);
    };
    g->next();
}

void AgentController::takeSessionSnapshot() {
    QPointer<AgentController> self(this);
    deviceSettings_.read(this, [self](std::optional<DeviceSnapshot> snapshot) {
        if (!self || !snapshot) return;
        self->sessionSnapshot_ = snapshot;
        self->deviceSnapshot_ = *snapshot;
    });
}

void AgentController::restoreSessionSnapshot() {
    const auto snapshot = std::exchange(sessionSnapshot_, std::nullopt);
    if (snapshot && !snapshot->isEmpty()) deviceSettings_.apply(*snapshot, this, {});
}

void AgentController::applyDeviceSettings(const DeviceSnapshot& snapshot) {
    deviceSnapshot_ = deviceSnapshot_.overlay(snapshot);
    emit changed();
    deviceSettings_.apply(snapshot, this, {});
}

void AgentController::resetMouse() {
    DeviceSnapshot mouse;
    mouse.mouseSpeed = 10;
    mouse.mouseAcceleration = true;
    mouse.mouseSwapButtons = false;
    mouse.doubleClickMs = 500;
    applyDeviceSettings(mouse);
}

void AgentController::refreshDeviceSettings() {
    QPointer<AgentController> self(this);
    deviceSettings_.read(this, [self](std::optional<DeviceSnapshot> snapshot) {
        if (!self || !snapshot) return;
        self->deviceSnapshot_ = *snapshot;
        emit self->changed();
    });
}

}  // namespace quillarene
