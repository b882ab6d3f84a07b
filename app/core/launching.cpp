/*
 * Starts games and remembers the last one launched. The item lists come from the game library
 * under the configured launch policy, and the library's change signal is passed on as this
 * object's own. A launch goes to the launcher with a callback that, on success, records the
 * process and name, saves the recent list and leaves the home launcher. The recorded process is
 * then watched, so that its exit can bring home back.
 */
#include "core/launching.h"

#include <QPointer>

#include "core/config.h"
#include "core/core_texts.h"
#include "core/session_clock.h"
#include "game_share/app_launcher.h"
#include "game_share/game_library.h"
#include "game_share/launch_list.h"

namespace quillarene {

Launching::Launching(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    connect(&deps_.library, &GameLibrary::changed, this, &Launching::itemsChanged);
}

Launching::~Launching() = default;

QList<LaunchItem> Launching::launchItems() const {
    return deps_.library.launchItems(deps_.config.launchPolicy());
}

QList<LaunchItem> Launching::recentItems() const {
    return deps_.library.recentItems(deps_.config.launchPolicy());
}

void Launching::refreshLaunchItems() { deps_.library.refreshLaunchItems(); }

void Launching::setLastLaunchedName(std::optional<QString> name) {
    if (name == lastLaunchedName_) return;
    lastLaunchedName_ = std::move(name);
    emit launchedChanged();
}

void Launching::launch(const LaunchItem& item, std::function<void(std::optional<QString>)> done) {
    if (item.id == QLatin1String("plugin:talk")) return done(texts::talkNeedsAccount);
    // The outcome may arrive after this object is gone; the callback then returns early and done
    // is not called.
    QPointer<Launching> self(this);
    deps_.launcher.launch(item, deps_.config.steam.runAdminAll, this,
                          [self, item, done](const LaunchOutcome& outcome) {
                              if (!self) return;
                              if (outcome.error) return done(outcome.error);
                              Deps& d = self->deps_;
                              // Stored before watchLaunched, whose exit handler compares the ended
                              // process with this one.
                              self->launchedProcess_ = outcome.process;
                              self->setLastLaunchedName(item.name);
                              d.config.recent = recentAfterLaunch(d.config.recent, item.id);
                              d.save({});
                              d.session.setHome(false);
                              if (auto process = outcome.process) self->watchLaunched(process);
                              done(std::nullopt);
                          });
}

// In shell mode the home launcher returns when the launched game ends during the session.
void Launching::watchLaunched(const std::shared_ptr<StartedProcess>& process) {
    // Weak, because a strong pointer held by a connection on the process itself would keep that
    // process alive.
    std::weak_ptr<StartedProcess> weak = process;
    connect(process.get(), &StartedProcess::exited, this, [this, weak] {
        const auto p = weak.lock();
        // A later launch replaces launchedProcess_, so the exit of an earlier game does not bring
        // home up over the newer one.
        if (!deps_.shell || !p || p != launchedProcess_) return;
        if (!deps_.session.isActive()) return;
        launchedProcess_.reset();
        deps_.session.setHome(true);
    });
}

}  // namespace quillarene
