/*
 * Turns a one-time code, a password or a phone approval into a token pair and carries it through
 * one shared path, loginWith. That path stores the tokens, asks about the national id, then runs
 * completeLogin, which prepares Steam, fetches a ticket from the cloud and hands it to the hub. If
 * the national id is missing, the path pauses with the token set aside until submitNationalId
 * resumes it, or cancelNationalId or the timer drops it. busy_ keeps logins from overlapping.
 * Answers come later by callback, so a QPointer is checked before the object is touched, and
 * publish turns state changes into signals.
 */
#include "core/areas/customer_login.h"

#include <QPointer>

#include "base/clock.h"
#include "core/areas/national_id.h"
#include "core/cloud/endpoints.h"
#include "core/runtime/config.h"
#include "core/runtime/core_texts.h"
#include "core/steam/agent_services.h"
#include "lan/agent_link.h"

namespace quillarene {
namespace {

// Expiry is checked on the same tick as approval, so a code that has run out is noticed at the
// next tick, not at the exact moment.
constexpr int kPollMs = 2000;
constexpr int kNationalIdMs = 180 * 1000;
constexpr int kMaxPhoneCodes = 5;

// The cloud read the request and turned it down (a 4xx answer other than 408 and 429), so the
// same entry would be turned down again. A time-out, a 429, a 5xx or no connection say
// nothing of what was typed.
bool turnedDown(const ApiException& e) {
    return e.status && *e.status >= 400 && *e.status < 500 && *e.status != 408 && *e.status != 429;
}

}  // namespace

// deps_ is declared before auth_ in the header, so it is filled first. auth_ must read the api
// pointer from deps_, because the parameter has been moved from by then.
CustomerLogin::CustomerLogin(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), auth_(std::make_unique<CustomerAuth>(deps_.api)) {}

// Defined here because the header only forward-declares Timer, and destroying the unique_ptr
// members needs the full type.
CustomerLogin::~CustomerLogin() = default;

// Compares the state with the values last shown, so it can be called after every change and
// signals just the groups that differ. Each shown copy is updated before its signal, so a slot
// that leads back here does not emit the same change twice.
void CustomerLogin::publish() {
    if (busy_ != shownBusy_) {
        shownBusy_ = busy_;
        emit busyChanged();
    }
    if (errorText() != shownError_) {
        shownError_ = errorText();
        emit errorChanged();
    }
    const QString phone[3] = {phoneLoginCode(), phoneLoginUrl(), phoneLoginErrorText()};
    if (!std::equal(std::begin(phone), std::end(phone), std::begin(shownPhone_))) {
        std::copy(std::begin(phone), std::end(phone), std::begin(shownPhone_));
        emit phoneLoginChanged();
    }
    if (nationalIdPending() != shownIdPending_ || nationalIdErrorText() != shownIdError_) {
        shownIdPending_ = nationalIdPending();
        shownIdError_ = nationalIdErrorText();
        emit nationalIdChanged();
    }
}

void CustomerLogin::setBusy(bool busy) {
    busy_ = busy;
    publish();
}

// Touches the login error only; the phone and national-id steps keep their own texts.
void CustomerLogin::clearError() {
    lastError_.reset();
    refused_ = false;
    publish();
}

void CustomerLogin::resetSession(bool keepTokens) {
    deps_.services.resetSteamSession();
    if (!keepTokens) auth_->clear();
}

void CustomerLogin::failLogin(const QString& text, std::function<void(bool)> done) {
    // A login that does not go through never leaves its tokens for a later customer.
    resetSession();
    // Error and busy flag are settled and published before done runs, so done sees the final state
    // and may start another login.
    lastError_ = text;
    busy_ = false;
    publish();
    done(false);
}

// done gets nothing on success and the text to show otherwise. lastError_ and busy_ are left
// alone, which is why this request has its own running flag.
void CustomerLogin::requestOtp(const QString& phone,
                               std::function<void(std::optional<QString>)> done) {
    if (!deps_.api) return done(texts::noCloud);
    // A double tap must not send two text messages.
    if (otpRequestRunning_ || busy_) return done(texts::loginRunning);
    otpRequestRunning_ = true;
    QPointer<CustomerLogin> self(this);
    deps_.api->requestOtp(phone, this, [self, done](ApiResult<ApiNone> r) {
        if (!self) return;
        self->otpRequestRunning_ = false;
        if (r.ok()) return done(std::nullopt);
        done(r.isApiError() ? r.error().message : texts::noCloud);
    });
}

void CustomerLogin::loginWithOtp(const QString& phone, const QString& code,
                                 std::function<void(bool)> done) {
    // May be null here. The step runs only after loginWith has checked deps_.api, so the pointer
    // is not used before that.
    ApiClient* api = deps_.api;
    loginWith(
        [api, phone, code](QObject* ctx, ApiCallback<TokenPair> cb) {
            api->verifyOtp(phone, code, ctx, std::move(cb));
        },
        std::move(done));
}

void CustomerLogin::loginWithPassword(const QString& identifier, const QString& password,
                                      std::function<void(bool)> done) {
    ApiClient* api = deps_.api;
    loginWith(
        [api, identifier, password](QObject* ctx, ApiCallback<TokenPair> cb) {
            api->login(identifier, password, ctx, std::move(cb));
        },
        std::move(done));
}

// step is the one part that differs between the ways in: it delivers the token pair. A call made
// while another login runs gets done(false) and leaves the error as it was.
void CustomerLogin::loginWith(TokenStep step, std::function<void(bool)> done) {
    if (!deps_.config.gamenetId) {
        lastError_ = texts::loginNoGamenet;
        refused_ = false;
        publish();
        return done(false);
    }
    if (busy_) return done(false);  // one login at a time; the running one answers
    if (!deps_.api) return failLogin(texts::noCloud, std::move(done));
    busy_ = true;
    lastError_.reset();
    refused_ = false;
    publish();
    // Copied now because config is held by reference and the callbacks read the id much later.
    const QString gamenetId = *deps_.config.gamenetId;
    QPointer<CustomerLogin> self(this);
    // Uses self unchecked, so callers check it first. A 403 gets a fixed text, other errors show
    // the cloud's message.
    auto apiFailure = [self, done](const ApiException& e) {
        self->failLogin(e.status == 403 ? texts::loginForbidden : e.message, done);
    };
    step(this, [self, done, gamenetId, apiFailure](ApiResult<TokenPair> pair) {
        if (!self) return;
        if (pair.isApiError()) {
            // Set before failLogin, whose done may already read refused(). Only the token step
            // sets it: a later failure, such as a 403 on the ticket, says nothing about what was
            // typed.
            self->refused_ = turnedDown(pair.error());
            return apiFailure(pair.error());
        }
        if (!pair.ok()) return self->failLogin(texts::noCloud, done);
        self->auth_->setTokens(pair.value());
        const QString token = pair.value().accessToken;
        self->deps_.api->hasNationalId(
            token, self,
            [self, done, token, gamenetId, apiFailure](ApiResult<std::optional<bool>> has) {
                if (!self) return;
                // Only a definite false opens the step. A failed request or an answer without a
                // value goes on to the ticket, so this question alone does not stop a login.
                if (has.ok() && has.value() == false) {
                    self->openNationalIdStep(token);
                    return done(true);
                }
                self->completeLogin(token, gamenetId, [self, done, apiFailure](ApiResult<bool> ok) {
                    if (!self) return;
                    if (ok.isApiError()) return apiFailure(ok.error());
                    if (!ok.ok() || !ok.value()) {
                        return self->failLogin(self->lastError_.value_or(texts::loginRefused),
                                               done);
                    }
                    self->busy_ = false;
                    self->publish();
                    done(true);
                });
            });
    });
}

// Releases busy_ so that submitNationalId can take it. The customer has 180 * 1000 ms, three
// minutes, before the timer cancels the step and the tokens go with it.
void CustomerLogin::openNationalIdStep(const QString& token) {
    nationalIdToken_ = token;
    nationalIdError_.reset();
    nationalIdTimer_ = deps_.clock.createTimer();
    nationalIdTimer_->setSingleShot(true);
    connect(nationalIdTimer_.get(), &Timer::timeout, this, [this] { cancelNationalId(); });
    nationalIdTimer_->start(kNationalIdMs);
    busy_ = false;
    publish();
}

// Leaves busy_ and the clean-up to the caller, since loginWith and submitNationalId end
// differently. A failed ticket request is passed on as it came, so the caller can still read its
// status; a refusal found here puts its text in lastError_ and answers false.
void CustomerLogin::completeLogin(const QString& token, const QString& gamenetId,
                                  std::function<void(ApiResult<bool>)> done) {
    QPointer<CustomerLogin> self(this);
    deps_.services.prepareSteam(token, [self, token, gamenetId, done] {
        if (!self) return;
        self->deps_.api->customerTicket(
            token, gamenetId, self, [self, done](ApiResult<QString> ticket) {
                if (!self) return;
                if (!ticket.ok()) return done(ticket.failureAs<bool>());
                if (ticket.value().isEmpty()) {
                    self->lastError_ = texts::loginNoTicket;
                    return done(false);
                }
                // Asked for only at this point, as the link may have come or gone during the Steam
                // and ticket steps.
                AgentLink* link = self->deps_.link();
                if (!link) {
                    self->lastError_ = texts::lockHubOffline;
                    return done(false);
                }
                link->login(ticket.value(), [self, done](const LoginResult& result) {
                    if (!self) return;
                    if (result.ok) return done(true);
                    self->lastError_ = result.message.value_or(texts::loginRefused);
                    done(false);
                });
            });
    });
}

void CustomerLogin::startPhoneLogin() {
    // A second retry while the first code is still being asked for adds nothing.
    if (codeRequested_ && !phoneLogin_) return;
    // Answers of the previous phone login are dropped from here on, so they will not clear their
    // flags; that is why both flags are reset by hand below.
    ++phoneGeneration_;
    codeRequested_ = false;
    polling_ = false;
    renewals_ = 0;
    phoneError_.reset();
    pollTimer_ = deps_.clock.createTimer();
    connect(pollTimer_.get(), &Timer::timeout, this, &CustomerLogin::pollPhone);
    // Ticks before the first code arrives do nothing, because pollPhone returns while phoneLogin_
    // is empty.
    pollTimer_->start(kPollMs);
    newPhoneCode();
}

// Serves the first code and the renewals. During a renewal the old code stays in phoneLogin_ until
// the answer replaces it.
void CustomerLogin::newPhoneCode() {
    if (!deps_.api) {
        phoneLogin_.reset();
        phoneError_ = texts::noCloud;
        pollTimer_.reset();
        publish();
        return;
    }
    // One code request at a time: polls that find the code expired wait for its answer.
    if (codeRequested_) return;
    codeRequested_ = true;
    const int generation = phoneGeneration_;
    QPointer<CustomerLogin> self(this);
    deps_.api->deviceStart(deps_.deviceLabel(), this, [self, generation](ApiResult<DeviceCode> r) {
        // An answer for a phone login that was cancelled or started again since is stale.
        if (!self || generation != self->phoneGeneration_) return;
        self->codeRequested_ = false;
        if (r.ok()) {
            self->phoneLogin_ = PhoneLogin::fromDeviceCode(r.value(), self->deps_.clock.now(),
                                                           Endpoints::webBase());
            self->phoneError_.reset();
        } else {
            self->phoneLogin_.reset();
            self->phoneError_ = r.isApiError() ? r.error().message : texts::noCloud;
            // With the timer gone nothing retries; startPhoneLogin has to be called again.
            self->pollTimer_.reset();
        }
        self->publish();
    });
}

void CustomerLogin::pollPhone() {
    if (!phoneLogin_ || polling_ || busy_ || codeRequested_) return;
    if (deps_.clock.now() >= phoneLogin_->expiresAt) {
        // Renewals 1 to 4 fetch another code; when the fifth code runs out the count reaches 5 and
        // the login ends. Codes replaced after a 404 or 410 are not counted.
        if (++renewals_ < kMaxPhoneCodes) return newPhoneCode();
        // Clears phoneError_ too, so the expiry text must be set after it.
        cancelPhoneLogin();
        phoneError_ = texts::phoneCodeExpired;
        publish();
        return;
    }
    polling_ = true;
    const int generation = phoneGeneration_;
    QPointer<CustomerLogin> self(this);
    deps_.api->devicePoll(
        phoneLogin_->code, phoneLogin_->pollToken, this,
        [self, generation](ApiResult<std::optional<TokenPair>> r) {
            // An approval that lands after the customer left the phone tab signs nobody in.
            if (!self || generation != self->phoneGeneration_) return;
            // Reset only after the generation check, or a stale answer would clear the flag of a
            // newer poll.
            self->polling_ = false;
            if (r.isApiError()) {
                const auto status = r.error().status;
                // These two statuses replace the code at once. Other errors keep it, and the next
                // tick asks again.
                if (status == 404 || status == 410) self->newPhoneCode();
                return;
            }
            if (!r.ok() || !r.value()) return;
            const TokenPair pair = *r.value();
            // Stops the polling before the login starts. The step then answers at once with the
            // tokens in hand, and the outcome shows through the signals, as done is empty.
            self->cancelPhoneLogin();
            self->loginWith([pair](QObject*, ApiCallback<TokenPair> cb) { cb(pair); }, [](bool) {});
        });
}

void CustomerLogin::cancelPhoneLogin() {
    // Requests already sent are not aborted; the new generation makes their answers count for
    // nothing.
    ++phoneGeneration_;
    codeRequested_ = false;
    polling_ = false;
    pollTimer_.reset();
    phoneLogin_.reset();
    phoneError_.reset();
    publish();
}

void CustomerLogin::submitNationalId(const QString& text,
                                     std::function<void(std::optional<QString>)> done) {
    if (!nationalIdToken_ || !deps_.config.gamenetId) return done(std::nullopt);
    const QString digits = keepLatinDigits(text);
    if (!isValidNationalId(digits)) {
        nationalIdError_ = texts::nationalIdInvalid;
        publish();
        return done(texts::nationalIdInvalid);
    }
    if (busy_) return done(texts::loginRunning);
    busy_ = true;
    nationalIdError_.reset();
    publish();
    // A copy, because nationalIdToken_ is cleared before completeLogin needs the token.
    const QString token = *nationalIdToken_;
    const QString gamenetId = *deps_.config.gamenetId;
    QPointer<CustomerLogin> self(this);
    // Frees busy_ before done, so a caller can submit again from inside it.
    auto finish = [self, done](std::optional<QString> result) {
        self->busy_ = false;
        self->publish();
        done(result);
    };
    deps_.api->setNationalId(
        token, digits, this, [self, token, gamenetId, finish](ApiResult<ApiNone> r) {
            if (!self) return;
            if (!r.ok()) {
                // The step stays open with its timer running.
                self->nationalIdError_ = r.isApiError() ? r.error().message : texts::noCloud;
                return finish(self->nationalIdError_);
            }
            // The cloud took the number, so the step closes first; a timer left running could
            // reset the session in the middle of completeLogin.
            self->nationalIdTimer_.reset();
            self->nationalIdToken_.reset();
            self->completeLogin(token, gamenetId, [self, finish](ApiResult<bool> ok) {
                if (!self) return;
                if (ok.ok() && ok.value()) return finish(std::nullopt);
                // The step is closed by now, so the failure goes to lastError_ rather than
                // nationalIdError_, and the customer has to log in from the start.
                if (ok.isApiError()) self->lastError_ = ok.error().message;
                if (!self->lastError_) self->lastError_ = texts::loginRefused;
                self->resetSession();
                finish(self->lastError_);
            });
        });
}

void CustomerLogin::cancelNationalId() {
    nationalIdTimer_.reset();
    // Read before the token is cleared: a cancel with no step open must not wipe the session of a
    // finished login.
    const bool wasOpen = nationalIdToken_.has_value();
    nationalIdToken_.reset();
    nationalIdError_.reset();
    // An abandoned step leaves no tokens behind.
    if (wasOpen) resetSession();
    publish();
}

}  // namespace quillarene
