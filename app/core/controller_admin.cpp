// Admin mode, pairing, entering Windows and shell mode.
#include <QPointer>
#include <QProcess>

#include "core/controller.h"
#include "core/core_texts.h"
#include "game_share/launch_list.h"

namespace quillarene {

void AgentController::adminLogin(const QString& user, const QString& password,
                                 std::function<void(std::optional<QString>)> done) {
    if (!config_.admin) return done(texts::adminNoRecord);
    const QDateTime now = clock_.now();
    AdminLockout lockout;
    lockout.failures = config_.failures;
    if (config_.lockedUntilMs)
        lockout.lockedUntil = QDateTime::fromMSecsSinceEpoch(*config_.lockedUntilMs);
    if (lockout.isLocked(now)) return done(texts::adminLocked(lockout.remaining(now) / 60000 + 1));

    const std::optional<bool> ok = config_.admin->verify(user, password);
    // A broken record is the hub's fault, not the typist's: nothing is counted.
    if (!ok) return done(texts::adminBadRecord);
    const QString trimmedUser = user.trimmed();
    QPointer<AgentController> self(this);
    if (*ok) {
        config_.failures = 0;
        config_.lockedUntilMs.reset();
        saveConfig([self, trimmedUser, done](bool saved, const QString& error) {
            if (!self) return;
            if (!saved) return done(error);
            self->adminMode_ = true;
            self->queueEvent(QStringLiteral("admin-exit"), {{"user", trimmedUser}});
            if (self->shell_ && !self->developer_) self->startExplorer();
            emit self->changed();
            done(std::nullopt);
        });
        return;
    }
    lockout.registerFailure(now);
    config_.failures = lockout.failures;
    config_.lockedUntilMs = lockout.lockedUntil
                                ? std::optional<qint64>(lockout.lockedUntil->toMSecsSinceEpoch())
                                : std::nullopt;
    const int failures = lockout.failures;
    saveConfig([self, trimmedUser, failures, done](bool saved, const QString& error) {
        if (!self) return;
        if (!saved) return done(error);
        self->queueEvent(QStringLiteral("admin-fail"),
                         {{"user", trimmedUser}, {"failures", failures}});
        emit self->changed();
        done(texts::adminWrong);
    });
}

void AgentController::enterAdminFromHub() {
    if (adminMode_) return;
    adminMode_ = true;
    queueEvent(QStringLiteral("admin-exit"), {{"user", "hub"}});
    if (shell_ && !developer_) startExplorer();
    emit changed();
}

void AgentController::endAdminMode() {
    adminMode_ = false;
    queueEvent(QStringLiteral("admin-return"), {});
    emit changed();
}

void AgentController::enterWindows() {
    if (shell_) return;
    if (!developer_ && isConfigured()) return;
    homeFlag_ = false;
    emit changed();
}

void AgentController::startExplorer() {
    QProcess::startDetached(QStringLiteral("explorer.exe"), {});
}

void AgentController::pair(const QString& code, const QString& address, const QString& name,
                           int port, std::function<void(std::optional<QString>)> done) {
    busy_ = true;
    emit changed();
    const QString host = address.trimmed();
    const QString pcName = name.trimmed().isEmpty() ? config_.name : name.trimmed();
    auto* temp = new AgentLink(host, port, config_.machineId, pcName, {}, clock_);
    QPointer<AgentController> self(this);
    temp->pair(code, [self, temp, host, pcName, port, done](const PairOutcome& outcome) {
        temp->dispose([temp] { temp->deleteLater(); });
        if (!self) return;
        if (!outcome.agentId || !outcome.secret) {
            self->busy_ = false;
            emit self->changed();
            return done(outcome.error.value_or(texts::pairFailed));
        }
        self->config_.name = pcName;
        self->config_.hubHost = host;
        self->config_.hubPort = port;
        self->config_.agentId = outcome.agentId;
        self->config_.secretHex = outcome.secret;
        self->saveConfig([self, done](bool saved, const QString& error) {
            if (!self) return;
            const bool connected = saved && self->connectHub();
            self->busy_ = false;
            emit self->changed();
            if (!saved) return done(error);
            if (!connected) return done(texts::pairFailed);
            done(std::nullopt);
        });
    });
}

}  // namespace quillarene

namespace quillarene {

void AgentController::launch(const LaunchItem& item,
                             std::function<void(std::optional<QString>)> done) {
    if (item.id == QLatin1String("plugin:talk")) return done(texts::talkNeedsAccount);
    QPointer<AgentController> self(this);
    launcher_.launch(item, config_.steam.runAdminAll, this,
                     [self, item, done](const LaunchOutcome& outcome) {
                         if (!self) return;
                         if (outcome.error) return done(outcome.error);
                         self->homeFlag_ = false;
                         self->launchedProcess_ = outcome.process;
                         self->lastLaunchedName_ = item.name;
                         self->config_.recent = recentAfterLaunch(self->config_.recent, item.id);
                         self->saveConfig();
                         emit self->changed();
                         if (auto process = outcome.process) self->watchLaunched(process);
                         done(std::nullopt);
                     });
}

// In shell mode the home launcher returns when the launched game ends during the session.
void AgentController::watchLaunched(const std::shared_ptr<StartedProcess>& process) {
    std::weak_ptr<StartedProcess> weak = process;
    connect(process.get(), &StartedProcess::exited, this, [this, weak] {
        const auto p = weak.lock();
        if (!shell_ || !p || p != launchedProcess_) return;
        if (!state_ || state_->mode != AgentMode::active) return;
        launchedProcess_.reset();
        homeFlag_ = true;
        emit changed();
    });
}

}  // namespace quillarene
