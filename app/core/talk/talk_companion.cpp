/*
 * Connects the talk plug-in, its installer, the game library and the link to the hub. An install
 * order ends at once when the plug-in is already there; otherwise it waits until no session is
 * active, runs the installer, refreshes the library's talk item and then sends the terminal
 * report. installing_ stays true along that whole path, so a second order meanwhile does nothing.
 */
#include "core/talk/talk_companion.h"

#include <QPointer>

#include "base/clock.h"
#include "base/ordered_json.h"
#include "core/areas/event_queue.h"
#include "core/areas/session_clock.h"
#include "core/cloud/api.h"
#include "core/runtime/core_texts.h"
#include "core/talk/talk_installer.h"
#include "core/talk/talk_plugin.h"
#include "game_share/library/game_library.h"
#include "lan/agent_link.h"

namespace quillarene {

TalkCompanion::TalkCompanion(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {}

void TalkCompanion::openTalk(std::function<void(std::optional<QString>)> done) {
    CustomerAuth* auth = deps_.auth();
    const std::optional<QString> access = auth ? auth->accessToken() : std::nullopt;
    const std::optional<QString> refresh = auth ? auth->refreshToken() : std::nullopt;
    // A missing auth object is treated like a customer without tokens; one token alone is not
    // enough.
    if (!access || !refresh) return done(texts::talkNeedsAccount);
    deps_.plugin.launch(*access, *refresh, this, std::move(done));
}

void TalkCompanion::pluginProgress(const QString& stage, int percent, const PluginReport& report) {
    OrderedJsonObject ordered;
    ordered.add("name", "talk").add("stage", stage).add("pct", percent);
    if (report.message) ordered.add("msg", *report.message);
    if (report.version) ordered.add("version", *report.version);
    WireJson data = ordered.toWireJson();
    if (report.terminal)
        deps_.events.queueWire(QStringLiteral("plugin-progress"), std::move(data));
    else if (AgentLink* link = deps_.link())
        link->sendWireEvent(QStringLiteral("plugin-progress"), data);
}

void TalkCompanion::installTalk() {
    if (deps_.developer || installing_) return;
    if (deps_.plugin.locate()) {
        pluginProgress(QStringLiteral("done"), 100,
                       {std::nullopt, deps_.library.talkVersion(), true});
        return;
    }
    // Set only past the already-installed case, which therefore has nothing to reset.
    installing_ = true;
    pluginProgress(QStringLiteral("waiting"), 0);
    installWhenIdle();
}

void TalkCompanion::installWhenIdle() {
    // Never during a customer's session.
    if (deps_.session.isActive()) {
        deps_.clock.callLater(kSessionPollMs, this, [this] { installWhenIdle(); });
        return;
    }
    // The progress callback carries no context, so it checks self; the result callback can use
    // this because the installer skips it once its context is destroyed.
    QPointer<TalkCompanion> self(this);
    deps_.installer.install(
        [self](const QString& stage, int percent) {
            if (self) self->pluginProgress(stage, percent);
        },
        this, [this](std::optional<TalkInstallResult> result) { installed(result); });
}

void TalkCompanion::installed(const std::optional<TalkInstallResult>& result) {
    QPointer<TalkCompanion> self(this);
    // The launch list learns the new companion and its version first.
    deps_.library.refreshTalkItem([self, result] {
        if (!self) return;
        if (result && !result->error) {
            // The library's version wins over the manifest's, which only fills in when the library
            // knows none.
            const std::optional<QString> known = self->deps_.library.talkVersion();
            self->pluginProgress(QStringLiteral("done"), 100,
                                 {std::nullopt, known ? known : result->version, true});
        } else {
            // An absent result, such as a setup that did not start, is reported as "install".
            self->pluginProgress(
                QStringLiteral("failed"), 0,
                {result ? result->error : QStringLiteral("install"), std::nullopt, true});
        }
        self->installing_ = false;
    });
}

void TalkCompanion::removeSessionFiles() { deps_.plugin.removeSessionFiles(); }

}  // namespace quillarene
