// The controller's Steam side: its parts, the hand-over at session end and the screens' view.
#include <QCoreApplication>
#include <QDir>

#include "core/areas/admin_gate.h"
#include "core/areas/customer_login.h"
#include "core/areas/event_queue.h"
#include "core/areas/session_clock.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/data_protection.h"
#include "core/steam/session_cleaner.h"
#include "core/steam/steam_account_guard.h"
#include "core/steam/steam_link.h"
#include "core/steam/steam_link_probe.h"
#include "core/steam/steam_parts.h"
#include "core/steam/steam_session.h"
#include "core/steam/steam_vault.h"
#include "game_share/library/game_library.h"

namespace quillarene {

// Builds the Steam side and hands it over when a session ends. makeSteam uses the dependencies it
// was given, creates the missing ones, and joins guard, vault, cleaner and probe into one
// SteamSession that asks the controller for login, admin and session state through callbacks.
// endSteamSession first takes what the closing work needs, then resets the session, and only then
// starts that work. The short methods at the end pass the screens' reads and actions on to steam_,
// so makeSteam has to run before them.
void AgentController::makeSteam(ControllerDeps& deps) {
    SteamDeps& in = deps.steam;
    auto parts = std::make_unique<SteamParts>();
    const DataProtection* protection = in.protection;
    // Anything created here is owned by parts, while the plain pointer serves both cases: a
    // dependency handed in stays with its owner, and one made here lives as long as parts does.
    if (!protection) protection = (parts->ownProtection = makeDataProtection()).get();
    const ProcessImagePaths* images = in.images;
    if (!images) images = (parts->ownImages = makeProcessImagePaths()).get();
    const ProcessOwners* owners = in.owners;
    if (!owners) owners = (parts->ownOwners = makeProcessOwners()).get();
    SteamLinkProbe* probe = in.probe;
    // The probe is chosen in order: the plain pointer, then the shared one, which parts helps keep
    // alive, and last an inert one, so the dereference further down has an object in each case.
    if (!probe && in.ownedProbe) probe = (parts->sharedProbe = in.ownedProbe).get();
    if (!probe) probe = (parts->ownProbe = std::make_unique<InertSteamLinkProbe>()).get();
    const PcFiles files = in.files ? *in.files : PcFiles();

    parts->guard = std::make_unique<SteamAccountGuard>(
        SteamAccountGuard::Deps{runner_, starter_, clock_, files, *protection, developer_});
    parts->vault =
        std::make_unique<SteamVault>(QDir(dataDir_()).filePath(QStringLiteral("steam-vault")));
    // The cleaner's callback captures this plain pointer; guard and cleaner both belong to parts.
    SteamAccountGuard* guard = parts->guard.get();
    SessionCleaner::Deps cleaning{
        runner_,
        clock_,
        [guard](QObject* context, std::function<void(std::optional<QString>)> done) {
            guard->steamDir(context, [done](std::optional<QString> dir) {
                // With no Steam folder the caller gets an empty answer instead of a path built
                // from nothing.
                if (!dir) return done(std::nullopt);
                done(SteamAccountGuard::steamExeIn(*dir));
            });
        },
        *images,
        files.env(QStringLiteral("USERNAME")),
        files.env(QStringLiteral("WINDIR"), QStringLiteral("C:\\Windows")),
        in.agentDir.value_or(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())),
        in.keep};
    cleaning.owners = owners;
    parts->cleaner = std::make_unique<SessionCleaner>(std::move(cleaning));

    // The login, admin and session callbacks test their member for null first, so a question asked
    // while one of these does not exist gets null or false instead of crashing.
    steam_ = std::make_unique<SteamSession>(
        SteamSession::Deps{
            clock_, *parts->guard, *parts->vault, *parts->cleaner, *probe, *steamLink_, deps.api,
            *config_, developer_, [this] { return login_ ? login_->auth() : nullptr; },
            [this] { return admin_ && admin_->adminMode(); },
            [this] { return session_ && session_->isActive(); },
            [this](const QString& kind, const QJsonObject& data) { queueEvent(kind, data); },
            in.ownPid.value_or(QCoreApplication::applicationPid())},
        this);
    // Moving the unique_ptr does not move the SteamParts object, so pointers taken from it above
    // stay valid.
    steamParts_ = std::move(parts);
    connect(steam_.get(), &SteamSession::changed, this, &AgentController::steamChanged);
}

void AgentController::endSteamSession() {
    CustomerAuth* auth = login_->auth();
    std::optional<TokenPair> tokens;
    // Copied out before resetSession below. No access token means no pair at all, whereas a
    // missing refresh token becomes an empty string.
    if (auth->accessToken())
        tokens = TokenPair{*auth->accessToken(), auth->refreshToken().value_or(QString())};
    SteamSessionEnd ended = steam_->takeSessionEnd(tokens);
    // The customer's tokens and Steam details leave with the session; the end-of-session
    // work below has its own copy.
    resetSession(false);
    // Without cleanOnLock, or in developer mode, the data taken above is simply dropped when this
    // method returns.
    if (config_->cleanOnLock && !developer_) steam_->endSteamSession(std::move(ended));
}

QVariant AgentController::steamStatusValue() const {
    return QVariant::fromValue(steam_->steamStatus());
}
bool AgentController::steamBusy() const { return steam_->steamBusy(); }
// A missing error becomes empty text, so the screens need no separate case for it.
QString AgentController::steamErrorText() const { return steam_->steamError().value_or(QString()); }
QString AgentController::steamNoticeText() const {
    return steam_->steamNotice().value_or(QString());
}
bool AgentController::hasVaultKey() const { return steam_->hasVaultKey(); }
bool AgentController::steamRemember() const { return steam_->steamRemember(); }
bool AgentController::steamSaved() const { return steam_->steamSaved(); }
bool AgentController::steamCloudSaved() const { return steam_->steamCloudSaved(); }
bool AgentController::steamRestoring() const { return steam_->steamRestoring(); }
void AgentController::connectSteam() { steam_->connectSteam(); }
void AgentController::disconnectSteam() { steam_->disconnectSteam(); }
void AgentController::setSteamRemember(bool on) { steam_->setSteamRemember(on); }
void AgentController::forgetSteamEverywhere() { steam_->forgetSteamEverywhere(); }
void AgentController::refreshSteamStatus() { steam_->refreshSteamStatus(); }
void AgentController::startSteamPolling() { steam_->startSteamPolling(); }

}  // namespace quillarene
