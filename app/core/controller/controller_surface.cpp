// The controller's surface from before the areas: each call goes to the area that owns it.
#include "core/areas/admin_gate.h"
#include "core/areas/copied_games.h"
#include "core/areas/copy_jobs.h"
#include "core/areas/customer_login.h"
#include "core/areas/event_queue.h"
#include "core/areas/launching.h"
#include "core/areas/session_clock.h"
#include "core/areas/topup_flow.h"
#include "core/areas/update_watch.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller.h"
#include "core/runtime/config.h"
#include "core/steam/steam_link.h"
#include "lan/agent_link.h"
#include "lan/game_transfer.h"
#include "lan/topup.h"
#include "lan/update_progress.h"
#include "lan/weather.h"

#include <QUrl>

namespace quillarene {

// ---- session clock and view ---------------------------------------------------------------------

AgentView AgentController::view() const { return session_->view(); }
bool AgentController::isConfigured() const { return config_->isConfigured(); }
bool AgentController::hasAdminPassword() const { return admin_->hasAdminPassword(); }
bool AgentController::isTimeUp() const { return session_->isTimeUp(); }
std::optional<qint64> AgentController::remainingSeconds() const {
    return session_->remainingSeconds();
}
qint64 AgentController::playedSeconds() const { return session_->playedSeconds(); }
std::optional<qint64> AgentController::balance() const { return session_->balance(); }
QVariant AgentController::remainingValue() const { return session_->remainingValue(); }
QVariant AgentController::balanceValue() const { return session_->balanceValue(); }
QString AgentController::gamenetName() const { return session_->gamenetName(); }
QString AgentController::deviceName() const { return session_->deviceName(); }
QString AgentController::customerName() const { return session_->customerName(); }
std::optional<QString> AgentController::lockReason() const { return session_->lockReason(); }
QString AgentController::lockReasonText() const { return session_->lockReasonText(); }
int AgentController::tick() const { return session_->tick(); }
const std::optional<QString>& AgentController::message() const { return session_->message(); }
QString AgentController::toastText() const { return session_->toastText(); }
const std::optional<AgentState>& AgentController::state() const { return session_->state(); }
bool AgentController::homeFlag() const { return session_->homeFlag(); }
bool AgentController::isOnline() const { return linkStatus_ == LinkStatus::online; }
void AgentController::showMessage(const QString& text) { session_->showMessage(text); }

std::optional<WeatherInfo> AgentController::weather() const {
    if (weather_ && weather_->isFresh(clock_.now())) return *weather_;
    return std::nullopt;
}

QVariant AgentController::weatherValue() const {
    const std::optional<WeatherInfo> info = weather();
    return info ? QVariant::fromValue(*info) : QVariant();
}

QVariant AgentController::updateProgressValue() const {
    const std::optional<UpdateProgress>& p = updateProgress();
    return p ? QVariant::fromValue(*p) : QVariant();
}

QVariant AgentController::copyProgressValue() const {
    const std::optional<CopyProgress>& p = copyProgress();
    return p ? QVariant::fromValue(*p) : QVariant();
}

QString AgentController::copyGameNameText() const { return copyGameName().value_or(QString()); }
QString AgentController::copySourceNameText() const { return copySourceName().value_or(QString()); }

QVariant AgentController::topupValue() const {
    const std::optional<TopupStatus>& t = topup();
    return t ? QVariant::fromValue(*t) : QVariant();
}

QString AgentController::deviceLabel() const { return session_->deviceLabel(); }

QString AgentController::webHost() const { return QUrl(Endpoints::webBase()).host(); }

void AgentController::goHome() {
    if (session_->isActive()) session_->setHome(true);
}

void AgentController::logout() {
    if (link_) link_->logout();
}

// ---- events -------------------------------------------------------------------------------------

std::vector<QJsonObject> AgentController::queuedEvents() const { return events_->events(); }
void AgentController::queueEvent(const QString& kind, const QJsonObject& data) {
    events_->queue(kind, data);
}
void AgentController::flushEvents() { events_->flush(); }

// ---- admin gate ---------------------------------------------------------------------------------

bool AgentController::busy() const { return login_->busy(); }
bool AgentController::adminMode() const { return admin_->adminMode(); }
bool AgentController::canEnterWindows() const { return admin_->canEnterWindows(); }
void AgentController::adminLogin(const QString& user, const QString& password,
                                 std::function<void(std::optional<QString>)> done) {
    admin_->adminLogin(user, password, std::move(done));
}
void AgentController::enterAdminFromHub() { admin_->enterFromHub(); }
void AgentController::endAdminMode() { admin_->endAdminMode(); }
void AgentController::enterWindows() { admin_->enterWindows(); }

// ---- customer login -----------------------------------------------------------------------------

const std::optional<QString>& AgentController::error() const { return login_->error(); }
QString AgentController::errorText() const { return login_->errorText(); }
void AgentController::clearError() { login_->clearError(); }
void AgentController::requestOtp(const QString& phone,
                                 std::function<void(std::optional<QString>)> done) {
    login_->requestOtp(phone, std::move(done));
}
void AgentController::loginWithOtp(const QString& phone, const QString& code,
                                   std::function<void(bool)> done) {
    login_->loginWithOtp(phone, code, std::move(done));
}
void AgentController::loginWithPassword(const QString& identifier, const QString& password,
                                        std::function<void(bool)> done) {
    login_->loginWithPassword(identifier, password, std::move(done));
}
void AgentController::startPhoneLogin() { login_->startPhoneLogin(); }
void AgentController::cancelPhoneLogin() { login_->cancelPhoneLogin(); }
const std::optional<PhoneLogin>& AgentController::phoneLogin() const {
    return login_->phoneLogin();
}
QString AgentController::phoneLoginCode() const { return login_->phoneLoginCode(); }
QString AgentController::phoneLoginUrl() const { return login_->phoneLoginUrl(); }
const std::optional<QString>& AgentController::phoneLoginError() const {
    return login_->phoneLoginError();
}
QString AgentController::phoneLoginErrorText() const { return login_->phoneLoginErrorText(); }
bool AgentController::nationalIdPending() const { return login_->nationalIdPending(); }
QString AgentController::nationalIdErrorText() const { return login_->nationalIdErrorText(); }
void AgentController::submitNationalId(const QString& text,
                                       std::function<void(std::optional<QString>)> done) {
    login_->submitNationalId(text, std::move(done));
}
void AgentController::cancelNationalId() { login_->cancelNationalId(); }
CustomerAuth* AgentController::auth() const { return login_->auth(); }
void AgentController::resetSession(bool keepTokens) { login_->resetSession(keepTokens); }

// ---- top-up -------------------------------------------------------------------------------------

const std::optional<TopupStatus>& AgentController::topup() const { return topups_->status(); }
void AgentController::requestTopup(qint64 amount, const QString& via) {
    topups_->request(amount, via);
}
void AgentController::cancelTopup() { topups_->cancel(); }
void AgentController::dismissTopup() { topups_->dismiss(); }

// ---- copy jobs ----------------------------------------------------------------------------------

void AgentController::runCopyJob(const CopyCommand& command) { copies_->run(command); }
qint64 AgentController::copyLimit() const { return copies_->limit(); }
std::optional<QString> AgentController::copyJobId() const { return copies_->jobId(); }
const std::optional<CopyProgress>& AgentController::copyProgress() const {
    return copies_->progress();
}
const std::optional<QString>& AgentController::copyGameName() const { return copies_->gameName(); }
const std::optional<QString>& AgentController::copySourceName() const {
    return copies_->sourceName();
}
GameTransferServer* AgentController::transferServer() const { return copies_->server(); }
void AgentController::startTransferServer() { copies_->startServer(); }
QString AgentController::copiedGamesFile() const {
    return dataFile(QStringLiteral("copied-games.json"));
}
QList<QJsonObject> AgentController::readCopiedGames() const { return copiedGames_->read(); }
bool AgentController::registerCopiedGame(const QString& key, const QString& name,
                                         const QString& dir, const LaunchSpec& spec) {
    return copiedGames_->add(key, name, dir, spec);
}
QList<LaunchItem> AgentController::copiedGameItems() const { return copiedGames_->items(); }

// ---- update -------------------------------------------------------------------------------------

const std::optional<UpdateProgress>& AgentController::updateProgress() const {
    return update_->progress();
}
QString AgentController::updateStatusText() const { return update_->statusText(); }
void AgentController::requestUpdate() { update_->requestUpdate(); }
void AgentController::setUpdateProgress(const UpdateProgress& progress, bool force) {
    update_->setProgress(progress, force);
}
QString AgentController::updaterLogTail() const { return update_->updaterLogTail(); }

// ---- launching ----------------------------------------------------------------------------------

QList<LaunchItem> AgentController::launchItems() const { return launching_->launchItems(); }
QList<LaunchItem> AgentController::recentItems() const { return launching_->recentItems(); }
void AgentController::refreshLaunchItems() { launching_->refreshLaunchItems(); }
void AgentController::launch(const LaunchItem& item,
                             std::function<void(std::optional<QString>)> done) {
    launching_->launch(item, std::move(done));
}
void AgentController::setLastLaunchedName(std::optional<QString> name) {
    launching_->setLastLaunchedName(std::move(name));
}

}  // namespace quillarene
