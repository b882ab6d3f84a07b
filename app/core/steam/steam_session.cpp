/*
 * Carries a customer's Steam sign-in from one session to the next and keeps the Steam state on the
 * screens current. At login prepareSteam fetches the vault id, key and cloud copy, and
 * restoreSteam signs that account in. At the end takeSessionEnd and endSteamSession save the
 * sign-in and wipe it from the PC. Restore, connect, disconnect and session end share one queue,
 * where each job calls finished to let the next one start. Replies come later, so callbacks hold a
 * QPointer to the session, while generation_ and refreshEpoch_ show whether a reset or a connect
 * has overtaken them.
 */
#include "core/steam/steam_session.h"

#include <QPointer>

#include "base/clock.h"
#include "core/runtime/config.h"
#include "core/runtime/core_texts.h"
#include "core/steam/session_cleaner.h"
#include "core/steam/steam_account_guard.h"
#include "core/steam/steam_link_probe.h"
#include "core/steam/steam_texts.h"
#include "core/steam/steam_vault.h"

namespace quillarene {
namespace {

// The customer login's hooks answered by the Steam session, the rest by the services given.
class SteamServices final : public AgentServices {
public:
    // Both are kept by reference, so the inner services must outlive this wrapper, which the
    // session itself owns.
    SteamServices(SteamSession& steam, AgentServices& inner) : steam_(steam), inner_(inner) {}
    void syncGameInfo() override { inner_.syncGameInfo(); }
    void prepareSteam(const QString& accessToken, std::function<void()> done) override {
        steam_.prepareSteam(accessToken, std::move(done));
    }
    void resetSteamSession() override {
        steam_.resetSession();
        inner_.resetSteamSession();
    }

private:
    SteamSession& steam_;
    AgentServices& inner_;
};

}  // namespace

SteamSession::SteamSession(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

SteamSession::~SteamSession() = default;

AgentServices& SteamSession::servicesOver(AgentServices& inner) {
    // A second call replaces the wrapper, so a reference handed out earlier must not be used after
    // it.
    services_ = std::make_unique<SteamServices>(*this, inner);
    return *services_;
}

// When this is false, prepareSteam asks for no key and restoreSteam does no more than read the
// status.
bool SteamSession::saving() const { return deps_.config.cleanOnLock && !deps_.developer; }

// Leaves the pointer empty, so the caller can put a new timer in it straight away. Without a timer
// it does nothing.
void SteamSession::stopTimer(std::unique_ptr<Timer>& timer) {
    if (!timer) return;
    timer->stop();
    timer.release()->deleteLater();  // it may be the one whose tick runs now
}

void SteamSession::setError(std::optional<QString> error) { error_ = std::move(error); }

void SteamSession::resetSession() {
    // Marks replies still on their way as old. If prepareSteam noted 3 and a reset makes it 4, the
    // reply carrying 3 calls done and leaves these fields alone.
    ++generation_;
    vaultId_.reset();
    vaultKey_.reset();
    cloudBlob_.reset();
    remember_ = false;
    saved_ = false;
    cloudSaved_ = false;
    restoring_ = false;
    emit changed();
}

void SteamSession::prepareSteam(const QString& accessToken, std::function<void()> done) {
    // Resetting first means that the early returns below leave this customer without a vault, not
    // with the previous customer's id and key.
    resetSession();
    if (!saving() || !deps_.api) return done();
    const quint64 generation = generation_;
    QPointer<SteamSession> self(this);
    ApiClient* api = deps_.api;
    api->steamSessionKey(
        accessToken, this,
        [self, api, accessToken, generation, done](ApiResult<std::optional<SteamSessionKey>> key) {
            // The login waits for done, so it is called even when the session is gone or was reset
            // meanwhile.
            if (!self || generation != self->generation_) return done();
            // A key is taken only with a valid id and exactly 32 bytes. Otherwise both fields stay
            // empty, which keeps restoring and capturing off and makes setSteamRemember do
            // nothing.
            if (!key.ok() || !key.value() || !isVaultId(key.value()->id) ||
                key.value()->key.size() != 32)
                return done();
            self->vaultId_ = key.value()->id;
            self->vaultKey_ = key.value()->key;
            api->steamVaultGet(accessToken, self,
                               [self, generation, done](ApiResult<std::optional<QByteArray>> blob) {
                                   if (!self || generation != self->generation_) return done();
                                   // A failed fetch counts as no cloud copy. If the local vault
                                   // has one, saved_ still becomes true while cloudSaved_ stays
                                   // false.
                                   if (blob.ok() && blob.value()) self->cloudBlob_ = *blob.value();
                                   self->cloudSaved_ = self->cloudBlob_.has_value();
                                   self->saved_ =
                                       self->cloudSaved_ || self->deps_.vault.has(*self->vaultId_);
                                   // A customer with a saved sign-in keeps saving until turning it
                                   // off.
                                   self->remember_ = self->saved_;
                                   emit self->changed();
                                   done();
                               });
        });
}

// Call this before resetSession: the values are copied out, so the end work keeps them after the
// fields are emptied for the next customer. Taken after a reset, they would be empty and nothing
// would be captured.
SteamSessionEnd SteamSession::takeSessionEnd(const std::optional<TokenPair>& tokens) {
    stopTimer(refreshTimer_);
    return SteamSessionEnd{tokens, remember_, vaultId_, vaultKey_};
}

// An idle queue starts the job inside this very call; otherwise the job waits behind the earlier
// ones.
void SteamSession::enqueue(Job job) {
    queue_.push_back(std::move(job));
    if (!working_) runNext();
}

// A job must call finished exactly once. Without the call working_ stays set and the queue stands
// still; a second call would start another job beside the one running.
void SteamSession::runNext() {
    if (queue_.empty()) {
        working_ = false;
        return;
    }
    working_ = true;
    // Taken off the queue before it runs, so queuedWork counts it once, through working_: one
    // running and two waiting give 2 + 1 = 3.
    Job job = std::move(queue_.front());
    queue_.pop_front();
    QPointer<SteamSession> self(this);
    job([self] {
        // Later, so a job that ends inside its own callback does not nest the next one.
        if (self) self->deps_.clock.callLater(0, self, [self] { self->runNext(); });
    });
}

void SteamSession::restoreSteam() {
    // A restore needs the id, the key, saving turned on and a known copy. If one is lacking, only
    // the status is read and the regular refresh started.
    if (vaultId_ && vaultKey_ && saving() && saved_) {
        restoring_ = true;
        emit changed();
        const quint64 generation = generation_;
        QPointer<SteamSession> self(this);
        // Behind any session end still at work: its capture must never meet this sign-in.
        enqueue([self, generation](std::function<void()> finished) {
            if (self) self->restoreWork(generation, std::move(finished));
        });
        return;
    }
    QPointer<SteamSession> self(this);
    const quint64 epoch = refreshEpoch_;
    refreshSteamStatus([self, epoch] {
        // Opening Steam meanwhile stopped the session's refresh for good.
        if (self && epoch == self->refreshEpoch_) self->startSteamRefresh();
    });
}

void SteamSession::restoreWork(quint64 generation, std::function<void()> finished) {
    QPointer<SteamSession> self(this);
    const quint64 epoch = refreshEpoch_;
    // The way out for success and failure alike. The job finishes only after the status was read
    // again, so the next job does not start during that read.
    auto end = [self, finished, epoch] {
        if (!self) return finished();
        self->restoring_ = false;
        emit self->changed();
        self->refreshSteamStatus([self, finished, epoch] {
            if (self && epoch == self->refreshEpoch_) self->startSteamRefresh();
            finished();
        });
    };
    // The session this restore belonged to is over already.
    if (generation != generation_ || !vaultId_ || !vaultKey_) return end();
    const QString id = *vaultId_;
    const QByteArray key = *vaultKey_;
    std::optional<SteamSnapshot> snapshot;
    // The cloud copy comes first. If there is none, or it does not open with this key, the local
    // vault is tried.
    if (cloudBlob_) snapshot = SteamVault::open(key, *cloudBlob_);
    if (!snapshot) snapshot = deps_.vault.load(id, key);
    if (!snapshot) {
        // Neither copy can be opened, so the local one is dropped. With remember_ off, the session
        // end captures nothing unless the customer turns remembering on again.
        deps_.vault.remove(id);
        saved_ = false;
        cloudSaved_ = false;
        remember_ = false;
        return end();
    }
    deps_.guard.restore(*snapshot, this, [self, end](bool ok) {
        if (!self) return end();
        if (!ok) return end();
        // Steam is opened only after the guard has put the account in place; a failed restore ends
        // without opening it.
        self->deps_.guard.openSteam(
            {QStringLiteral("-silent")}, self, [self, end](std::optional<QString>) {
                if (self && self->deps_.queueEvent)
                    self->deps_.queueEvent(QStringLiteral("steam-vault-restore"),
                                           QJsonObject{{"ok", true}});
                end();
            });
    });
}

void SteamSession::endSteamSession(SteamSessionEnd ended) {
    // The callbacks of endWork share this one object, so the tokens and the key last until the
    // final callback lets go of it.
    auto shared = std::make_shared<SteamSessionEnd>(std::move(ended));
    QPointer<SteamSession> self(this);
    enqueue([self, shared](std::function<void()> finished) {
        if (!self) return finished();
        self->endWork(shared, std::move(finished));
    });
}

// The order is status, cleaner, capture, sealing, local save, upload, wipe and a last status read.
// The steps before the wipe may fail or be left out: while the session object lives, those
// branches lead to the wipe, and a timer does so for a step that does not answer.
void SteamSession::endWork(std::shared_ptr<SteamSessionEnd> ended, std::function<void()> finished) {
    QPointer<SteamSession> self(this);
    // Everything before the wipe hangs off this object: dropping it drops what is still due.
    QPointer<QObject> stage = new QObject(this);
    // Both the last saving step and the timer call wipe. The first call sets this flag and the
    // second returns at once.
    auto wiped = std::make_shared<bool>(false);

    // The job stays open until the status after the wipe is known, so a restore queued behind it
    // starts after that read.
    auto afterWipe = [self, finished] {
        if (!self) return finished();
        self->deps_.guard.status(self, [self, finished](SteamStatus s) {
            if (self) {
                self->status_ = s;
                emit self->changed();
            }
            finished();
        });
    };
    auto wipe = [self, stage, wiped, afterWipe] {
        if (*wiped || !self) return;
        *wiped = true;
        // Deleted later, not here, because wipe may be running inside a callback that belongs to
        // the stage.
        if (stage) stage->deleteLater();
        // The wipe needs a context of its own, since the earlier stage is on its way out. Dropping
        // this one after the report also drops the timer below.
        QPointer<QObject> wipeStage = new QObject(self);
        auto reported = std::make_shared<bool>(false);
        auto report = [self, wipeStage, reported, afterWipe](const SteamWipeReport& r) {
            if (*reported || !self) return;
            *reported = true;
            if (wipeStage) wipeStage->deleteLater();
            // A wipe skipped because Steam's folder was not found is reported too: the hub
            // must know the next customer may find this one's Steam still signed in.
            if (self->deps_.queueEvent) {
                // Only the number of errors is sent, not their texts, and only if there are some.
                // A timeout carries one text, so errors is 1.
                QJsonObject data{{"ok", r.ok()}};
                if (!r.errors.isEmpty()) data.insert("errors", int(r.errors.size()));
                self->deps_.queueEvent(QStringLiteral("steam-signout"), data);
            }
            afterWipe();
        };
        // The bounds add up: the wipe starts after 150 s at the latest and is reported by 300 s,
        // which is kEndBoundMs. The last status read follows that.
        self->deps_.clock.callLater(kWipeBoundMs, wipeStage, [report] {
            report(SteamWipeReport{false, {QStringLiteral("timed out")}});
        });
        self->deps_.guard.wipe(wipeStage, report);
    };
    // Set before the first step, so that even a status read that does not answer is covered by the
    // time limit.
    deps_.clock.callLater(kEndBeforeWipeMs, stage, wipe);

    // Uses the values handed over, not the members, which may belong to the next customer by the
    // time this job runs.
    const bool mayCapture = ended->remember && ended->vaultId && ended->vaultKey;
    // Read before anything is stopped: a stopped Steam reports nobody signed in.
    deps_.guard.status(stage, [self, stage, ended, mayCapture, wipe](SteamStatus s) {
        if (!self) return;
        const bool save = mayCapture && s.signedIn;
        self->deps_.cleaner.clean(
            self->deps_.ownPid, stage, [self, stage, ended, save, wipe](std::optional<int>) {
                if (!self) return;
                // The cleaner has run either way; only the capture, the save and the upload are
                // left out.
                if (!save) return wipe();
                self->deps_.guard.capture(stage, [self, stage, ended,
                                                  wipe](std::optional<SteamSnapshot> snapshot) {
                    if (!self) return;
                    if (!snapshot) return wipe();
                    // Reports the save and then goes on to the wipe, whatever the result. ok means
                    // at least one copy was stored: a local save without an upload gives ok true
                    // and cloud false.
                    auto event = [self, wipe](bool ok, bool cloud) {
                        if (self && self->deps_.queueEvent)
                            self->deps_.queueEvent(QStringLiteral("steam-vault-save"),
                                                   QJsonObject{{"ok", ok}, {"cloud", cloud}});
                        wipe();
                    };
                    const auto sealed = self->deps_.vault.seal(*ended->vaultKey, *snapshot);
                    if (!sealed) return event(false, false);
                    // Saved locally before the upload starts, so an upload cut off by the time
                    // limit does not cost the local copy.
                    const bool stored = self->deps_.vault.save(*ended->vaultId, *sealed);
                    ApiClient* api = self->deps_.api;
                    if (!api || !ended->tokens) return event(stored, false);
                    // The ended session's own tokens, refreshed on a 401 like any other call.
                    auto* auth = new CustomerAuth(api, stage);
                    auth->setTokens(*ended->tokens);
                    // A copy of its own, because sealed is gone once this callback returns and the
                    // upload runs later.
                    const QByteArray bytes = *sealed;
                    QPointer<QObject> context = stage;
                    auth->withAuth<ApiNone>(
                        [api, bytes, context](const QString& token, ApiCallback<ApiNone> done) {
                            // The stage may be gone by the time a token is at hand; then no upload
                            // is started.
                            if (context) api->steamVaultPut(token, bytes, context, std::move(done));
                        },
                        stage,
                        [event, stored](ApiResult<ApiNone> r) { event(stored || r.ok(), r.ok()); });
                });
            });
    });
}

// Replaces a running refresh, so there is one timer at most, and starts none when no session is
// active.
void SteamSession::startSteamRefresh() {
    stopTimer(refreshTimer_);
    if (!deps_.sessionActive || !deps_.sessionActive()) return;
    refreshTimer_ = deps_.clock.createTimer();
    connect(refreshTimer_.get(), &Timer::timeout, this, [this] {
        // The session may end while the timer runs, so each tick asks first and the timer stops
        // itself.
        if (!deps_.sessionActive()) return stopTimer(refreshTimer_);
        refreshSteamStatus();
    });
    refreshTimer_->start(kRefreshMs);
}

// The status is stored before done runs, so done may read status_, as the connect watch does. It
// also runs after the session object is gone, so callers must check their pointer.
void SteamSession::refreshSteamStatus(std::function<void()> done) {
    QPointer<SteamSession> self(this);
    deps_.guard.status(this, [self, done](SteamStatus s) {
        if (self) {
            self->status_ = s;
            emit self->changed();
        }
        if (done) done();
    });
}

void SteamSession::startSteamPolling() {
    // One timer serves the object's whole life; a repeated call changes nothing. The first check
    // runs at once, not after the first 20 s.
    if (pollTimer_) return;
    checkSteamLink();
    pollTimer_ = deps_.clock.createTimer();
    connect(pollTimer_.get(), &Timer::timeout, this, [this] { checkSteamLink(); });
    pollTimer_->start(kPollMs);
}

void SteamSession::checkSteamLink() {
    // One check at a time: a tick that comes during a slow check is skipped. In admin mode nothing
    // is read and the link keeps its last state.
    if (checking_ || (deps_.adminMode && deps_.adminMode())) return;
    checking_ = true;
    QPointer<SteamSession> self(this);
    deps_.guard.status(this, [self](SteamStatus s) {
        if (!self) return;
        self->status_ = s;
        // Without a running, signed-in Steam the status alone decides, so neither the network nor
        // the downloads are asked.
        if (!(s.installed && s.running && s.signedIn)) {
            self->deps_.link.set(steamLinkOf(std::nullopt, std::nullopt, s, 0));
            self->checking_ = false;
            return;
        }
        self->deps_.probe.online(self, [self, s](std::optional<bool> online) {
            if (!self) return;
            // Asked after the online answer, so the link is set once from both. checking_ is
            // cleared only then.
            self->deps_.probe.downloads(self, [self, s, online](SteamDownloads d) {
                if (!self) return;
                self->deps_.link.set(steamLinkOf(d.percent, online, s, d.updating));
                self->checking_ = false;
            });
        });
    });
}

void SteamSession::connectSteam(std::function<void()> done) {
    // A second press calls done at once and queues nothing. disconnectSteam uses the same flag, so
    // the two also keep each other out.
    if (busy_) {
        if (done) done();
        return;
    }
    busy_ = true;
    setError(std::nullopt);
    emit changed();
    // Keeps earlier work from starting the refresh again: a status read that noted epoch 0 finds 1
    // here and leaves the timer off.
    ++refreshEpoch_;
    stopTimer(refreshTimer_);
    QPointer<SteamSession> self(this);
    enqueue([self, done](std::function<void()> finished) {
        if (!self) return finished();
        self->deps_.guard.openSteam({}, self, [self, done, finished](std::optional<QString> error) {
            if (!self) return finished();
            self->setError(error);
            // Stopped again because this job may have waited in the queue, and a restore ahead of
            // it may have started the refresh.
            self->stopTimer(self->connectTimer_);
            self->stopTimer(self->refreshTimer_);
            self->connectTicks_ = 0;
            self->connectTimer_ = self->deps_.clock.createTimer();
            auto reading = std::make_shared<bool>(false);
            // Watches for the sign-in every 4 s, until Steam reports one or 45 reads are done.
            // That is 45 x 4 = 180 s, or longer when reads outlast a tick, since only finished
            // reads count.
            connect(self->connectTimer_.get(), &Timer::timeout, self, [self, reading] {
                if (*reading) return;  // the previous read still runs
                *reading = true;
                self->refreshSteamStatus([self, reading] {
                    *reading = false;
                    if (!self) return;
                    if (self->status_.signedIn || ++self->connectTicks_ >= kConnectWatchTicks)
                        self->stopTimer(self->connectTimer_);
                });
            });
            self->connectTimer_->start(kConnectWatchMs);
            // Busy ends when the open call has answered, not when the customer has signed in; the
            // watch goes on beside the queue.
            self->busy_ = false;
            emit self->changed();
            finished();
            if (done) done();
        });
    });
}

// Signs Steam out on this PC only. The saved copies and the remember choice stay as they are,
// unlike in forgetSteamEverywhere.
void SteamSession::disconnectSteam(std::function<void()> done) {
    if (busy_) {
        if (done) done();
        return;
    }
    busy_ = true;
    setError(std::nullopt);
    emit changed();
    QPointer<SteamSession> self(this);
    enqueue([self, done](std::function<void()> finished) {
        if (!self) return finished();
        self->deps_.guard.wipe(self, [self, done, finished](SteamWipeReport report) {
            if (!self) return finished();
            // A skipped wipe shows the customer no error; one that ran and left something undone
            // does.
            if (!report.skipped && !report.ok()) self->setError(texts::steamSignOutIncomplete);
            self->refreshSteamStatus([self, done, finished] {
                if (self) {
                    self->busy_ = false;
                    emit self->changed();
                }
                finished();
                if (done) done();
            });
        });
    });
}

void SteamSession::setSteamRemember(bool on) {
    if (!vaultKey_) return;
    // Turning it on stores nothing yet: the sign-in is captured when the session ends. Turning it
    // off removes the copies right away.
    remember_ = on;
    if (!on) {
        if (vaultId_) deps_.vault.remove(*vaultId_);
        saved_ = false;
        cloudSaved_ = false;
        cloudBlob_.reset();
        // Whatever the login's fetch said, the cloud's copy goes too: the fetch may have
        // failed while a copy exists.
        CustomerAuth* auth = deps_.auth ? deps_.auth() : nullptr;
        ApiClient* api = deps_.api;
        // The reply is ignored, as the fields above have already changed and the customer is not
        // kept waiting.
        if (auth && api)
            auth->withAuth<ApiNone>(
                [api, auth](const QString& token, ApiCallback<ApiNone> done) {
                    api->steamVaultDelete(token, auth, std::move(done));
                },
                nullptr, [](ApiResult<ApiNone>) {});
    }
    emit changed();
}

void SteamSession::forgetSteamEverywhere(std::function<void(std::optional<QString>)> done) {
    // Both messages are cleared first, and finish sets just one of them, so an old error does not
    // stand beside a new notice.
    error_.reset();
    notice_.reset();
    CustomerAuth* auth = deps_.auth ? deps_.auth() : nullptr;
    ApiClient* api = deps_.api;
    QPointer<SteamSession> self(this);
    auto finish = [self, done](std::optional<QString> result) {
        if (self) {
            if (result)
                self->error_ = result;
            else
                self->notice_ = texts::steamForgotten;
            emit self->changed();
        }
        if (done) done(result);
    };
    if (!vaultId_ || !auth || !auth->accessToken() || auth->accessToken()->isEmpty() || !api) {
        // A customer with a vault id and a token but no API client is told that the cloud is
        // missing; the other gaps ask for a login.
        if (!api && vaultId_ && auth && auth->accessToken()) return finish(texts::noCloud);
        return finish(texts::steamForgetNeedsLogin);
    }
    const quint64 generation = generation_;
    auth->withAuth<ApiNone>(
        [api, self](const QString& token, ApiCallback<ApiNone> cb) {
            api->revokeSteamSessionKey(token, self, std::move(cb));
        },
        this,
        [self, generation, finish](ApiResult<ApiNone> r) {
            if (!self) return;
            // On failure the key and the copies stay, so the customer can try again. An API error
            // shows its own message, other failures the general one.
            if (!r.ok()) return finish(r.isApiError() ? r.error().message : texts::noCloud);
            // The reply may come after a reset; the key and copies held by then belong to another
            // session and must stay.
            if (generation == self->generation_) {
                if (self->vaultId_) self->deps_.vault.remove(*self->vaultId_);
                // The id stays while the key goes: restoring and capturing are now off, yet the
                // customer can still ask to forget again.
                self->vaultKey_.reset();
                self->cloudBlob_.reset();
                self->remember_ = false;
                self->saved_ = false;
                self->cloudSaved_ = false;
            }
            finish(std::nullopt);
        });
}

}  // namespace quillarene
