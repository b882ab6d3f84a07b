/*
 * Lists launch items under the configured policy and starts the one picked. launch sends the talk
 * item to openTalk and everything else to the launcher; success on either road ends in launched,
 * which records the launch and leaves the home screen. A started process is then watched, so its
 * end can bring home back.
 */
#include "core/areas/launching.h"

#include <QPointer>

#include "core/areas/session_clock.h"
#include "core/runtime/config.h"
#include "core/runtime/core_texts.h"
#include "game_share/library/app_launcher.h"
#include "game_share/library/game_library.h"
#include "game_share/library/launch_list.h"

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
    QPointer<Launching> self(this);
    if (item.id == kTalkItemId) {
        if (!deps_.openTalk) return done(texts::talkNeedsAccount);
        deps_.openTalk([self, item, done](std::optional<QString> error) {
            if (!self) return;
            if (error) return done(error);
            // There is no process to watch, so home does not return by itself, and a game launched
            // earlier is no longer followed.
            self->launched(item, nullptr);
            done(std::nullopt);
        });
        return;
    }
    deps_.launcher.launch(item, deps_.config.steam.runAdminAll, this,
                          [self, item, done](const LaunchOutcome& outcome) {
                              if (!self) return;
                              if (outcome.error) return done(outcome.error);
                              self->launched(item, outcome.process);
                              done(std::nullopt);
                          });
}

void Launching::launched(const LaunchItem& item, const std::shared_ptr<StartedProcess>& process) {
    // Replaces the earlier process, so only the latest launch can bring home back.
    launchedProcess_ = process;
    setLastLaunchedName(item.name);
    deps_.config.recent = recentAfterLaunch(deps_.config.recent, item.id);
    deps_.save({});
    deps_.session.setHome(false);
    if (process) watchLaunched(process);
}

// In shell mode the home launcher returns when the launched game ends during the session.
void Launching::watchLaunched(const std::shared_ptr<StartedProcess>& process) {
    // Held weakly, because a shared pointer inside the process's own connection would keep the
    // process object alive.
    std::weak_ptr<StartedProcess> weak = process;
    connect(process.get(), &StartedProcess::exited, this, [this, weak] {
        const auto p = weak.lock();
        // If A and then B are launched, A's exit fails the comparison and home stays away while B
        // runs.
        if (!deps_.shell || !p || p != launchedProcess_) return;
        if (!deps_.session.isActive()) return;
        launchedProcess_.reset();
        deps_.session.setHome(true);
    });
}

}  // namespace quillarene
