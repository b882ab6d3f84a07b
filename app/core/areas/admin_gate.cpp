#include "core/areas/admin_gate.h"

#include <QDateTime>
#include <QPointer>
#include <QProcess>

#include "base/clock.h"
#include "core/areas/event_queue.h"
#include "core/areas/session_clock.h"
#include "core/runtime/config.h"
#include "core/runtime/core_texts.h"
#include "lan/admin_auth.h"

namespace quillarene {

AdminGate::AdminGate(Deps deps, QObject* parent)
    : QObject(parent),
      deps_(std::move(deps)),
      shownRecord_(hasAdminPassword()),
      shownCanEnter_(canEnterWindows()) {}

bool AdminGate::hasAdminPassword() const { return deps_.config.admin.has_value(); }

bool AdminGate::canEnterWindows() const { return deps_.developer || !deps_.config.isConfigured(); }

void AdminGate::publish() {
    const bool record = hasAdminPassword(), canEnter = canEnterWindows();
    if (record == shownRecord_ && canEnter == shownCanEnter_) return;
    shownRecord_ = record;
    shownCanEnter_ = canEnter;
    emit recordChanged();
}

void AdminGate::setAdminMode(bool admin) {
    if (adminMode_ == admin) return;
    adminMode_ = admin;
    emit adminModeChanged();
}

void AdminGate::adminLogin(const QString& user, const QString& password,
                           std::function<void(std::optional<QString>)> done) {
    AgentConfig& config = deps_.config;
    if (!config.admin) return done(texts::adminNoRecord);
    const QDateTime now = deps_.clock.now();
    AdminLockout lockout;
    lockout.failures = config.failures;
    if (config.lockedUntilMs)
        lockout.lockedUntil = QDateTime::fromMSecsSinceEpoch(*config.lockedUntilMs);
    if (lockout.isLocked(now)) return done(texts::adminLocked(lockout.remaining(now) / 60000 + 1));

    const std::optional<bool> ok = config.admin->verify(user, password);
    // A broken record is the hub's fault, not the typist's: nothing is counted.
    if (!ok) return done(texts::adminBadRecord);
    const QString trimmedUser = user.trimmed();
    QPointer<AdminGate> self(this);
    if (*ok) {
        config.failures = 0;
        config.lockedUntilMs.reset();
        deps_.save([self, trimmedUser, done](bool saved, const QString& error) {
            if (!self) return;
            if (!saved) return done(error);
            self->setAdminMode(true);
            self->deps_.events.queue(QStringLiteral("admin-exit"), {{"user", trimmedUser}});
            if (self->deps_.shell && !self->deps_.developer) self->startExplorer();
            done(std::nullopt);
        });
        return;
    }
    lockout.registerFailure(now);
    config.failures = lockout.failures;
    config.lockedUntilMs = lockout.lockedUntil
                               ? std::optional<qint64>(lockout.lockedUntil->toMSecsSinceEpoch())
                               : std::nullopt;
    const int failures = lockout.failures;
    deps_.save([self, trimmedUser, failures, done](bool saved, const QString& error) {
        if (!self) return;
        if (!saved) return done(error);
        self->deps_.events.queue(QStringLiteral("admin-fail"),
                                 {{"user", trimmedUser}, {"failures", failures}});
        done(texts::adminWrong);
    });
}

void AdminGate::enterFromHub() {
    if (adminMode_) return;
    setAdminMode(true);
    deps_.events.queue(QStringLiteral("admin-exit"), {{"user", "hub"}});
    if (deps_.shell && !deps_.developer) startExplorer();
}

void AdminGate::endAdminMode() {
    setAdminMode(false);
    deps_.events.queue(QStringLiteral("admin-return"), {});
}

void AdminGate::enterWindows() {
    if (deps_.shell) return;
    if (!deps_.developer && deps_.config.isConfigured()) return;
    deps_.session.setHome(false);
}

void AdminGate::startExplorer() { QProcess::startDetached(QStringLiteral("explorer.exe"), {}); }

}  // namespace quillarene
