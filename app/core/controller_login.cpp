// Customer login (one-time code, password, phone approval), the national-id step, and the
// balance top-up requests.
#include <QPointer>

#include "core/controller.h"
#include "core/core_texts.h"
#include "core/endpoints.h"
#include "core/national_id.h"

namespace quillarene {
namespace {

constexpr int kPollMs = 2000;
constexpr int kNationalIdMs = 180 * 1000;
constexpr int kMaxPhoneCodes = 5;

}  // namespace

void AgentController::resetSession(bool keepTokens) {
    services_.resetSteamSession();
    if (!keepTokens) auth_->clear();
}

void AgentController::failLogin(const QString& text, std::function<void(bool)> done) {
    // A login that does not go through never leaves its tokens for a later customer.
    resetSession();
    lastError_ = text;
    busy_ = false;
    emit changed();
    done(false);
}

void AgentController::requestOtp(const QString& phone,
                                 std::function<void(std::optional<QString>)> done) {
    if (!api_) return done(texts::noCloud);
    // A double tap must not send two text messages.
    if (otpRequestRunning_ || busy_) return done(texts::loginRunning);
    otpRequestRunning_ = true;
    QPointer<AgentController> self(this);
    api_->requestOtp(phone, this, [self, done](ApiResult<ApiNone> r) {
        if (!self) return;
        self->otpRequestRunning_ = false;
        if (r.ok()) return done(std::nullopt);
        done(r.isApiError() ? r.error().message : texts::noCloud);
    });
}

void AgentController::loginWithOtp(const QString& phone, const QString& code,
                                   std::function<void(bool)> done) {
    ApiClient* api = api_;
    loginWith(
        [api, phone, code](QObject* ctx, ApiCallback<TokenPair> cb) {
            api->verifyOtp(phone, code, ctx, std::move(cb));
        },
        std::move(done));
}

void AgentController::loginWithPassword(const QString& identifier, const QString& password,
                                        std::function<void(bool)> done) {
    ApiClient* api = api_;
    loginWith(
        [api, identifier, password](QObject* ctx, ApiCallback<TokenPair> cb) {
            api->login(identifier, password, ctx, std::move(cb));
        },
        std::move(done));
}

void AgentController::loginWith(TokenStep step, std::function<void(bool)> done) {
    if (!config_.gamenetId) {
        lastError_ = texts::loginNoGamenet;
        emit changed();
        return done(false);
    }
    if (busy_) return done(false);  // one login at a time; the running one answers
    if (!api_) return failLogin(texts::noCloud, std::move(done));
    busy_ = true;
    lastError_.reset();
    emit changed();
    const QString gamenetId = *config_.gamenetId;
    QPointer<AgentController> self(this);
    auto apiFailure = [self, done](const ApiException& e) {
        self->failLogin(e.status == 403 ? texts::loginForbidden : e.message, done);
    };
    step(this, [self, done, gamenetId, apiFailure](ApiResult<TokenPair> pair) {
        if (!self) return;
        if (pair.isApiError()) return apiFailure(pair.error());
        if (!pair.ok()) return self->failLogin(texts::noCloud, done);
        self->auth_->setTokens(pair.value());
        const QString token = pair.value().accessToken;
        self->api_->hasNationalId(
            token, self,
            [self, done, token, gamenetId, apiFailure](ApiResult<std::optional<bool>> has) {
                if (!self) return;
                if (has.ok() && has.value() == false) {
                    self->nationalIdToken_ = token;
                    self->nationalIdError_.reset();
                    self->nationalIdTimer_ = self->clock_.createTimer();
                    self->nationalIdTimer_->setSingleShot(true);
                    connect(self->nationalIdTimer_.get(), &Timer::timeout, self,
                            [self] { self->cancelNationalId(); });
                    self->nationalIdTimer_->start(kNationalIdMs);
                    self->busy_ = false;
                    emit self->changed();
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
                    emit self->changed();
                    done(true);
                });
            });
    });
}

void AgentController::completeLogin(const QString& token, const QString& gamenetId,
                                    std::function<void(ApiResult<bool>)> done) {
    QPointer<AgentController> self(this);
    services_.prepareSteam(token, [self, token, gamenetId, done] {
        if (!self) return;
        self->api_->customerTicket(token, gamenetId, self, [self, done](ApiResult<QString> ticket) {
            if (!self) return;
            if (!ticket.ok()) return done(ticket.failureAs<bool>());
            if (ticket.value().isEmpty()) {
                self->lastError_ = texts::loginNoTicket;
                return done(false);
            }
            if (!self->link_) {
                self->lastError_ = texts::lockHubOffline;
                return done(false);
            }
            self->link_->login(ticket.value(), [self, done](const LoginResult& result) {
                if (!self) return;
                if (result.ok) return done(true);
                self->lastError_ = result.message.value_or(texts::loginRefused);
                done(false);
            });
        });
    });
}

void AgentController::startPhoneLogin() {
    if (pollTimer_) pollTimer_->stop();
    renewals_ = 0;
    phoneError_.reset();
    newPhoneCode();
    pollTimer_ = clock_.createTimer();
    connect(pollTimer_.get(), &Timer::timeout, this, &AgentController::pollPhone);
    pollTimer_->start(kPollMs);
}

void AgentController::newPhoneCode() {
    if (!api_) {
        phoneLogin_.reset();
        phoneError_ = texts::noCloud;
        if (pollTimer_) pollTimer_->stop();
        emit changed();
        return;
    }
    const QString label = deviceName() + QStringLiteral(" · ") + gamenetName();
    QPointer<AgentController> self(this);
    api_->deviceStart(label, this, [self](ApiResult<DeviceCode> r) {
        if (!self) return;
        if (r.ok()) {
            self->phoneLogin_ =
                PhoneLogin::fromDeviceCode(r.value(), self->clock_.now(), Endpoints::webBase());
            self->phoneError_.reset();
        } else {
            self->phoneLogin_.reset();
            self->phoneError_ = r.isApiError() ? r.error().message : texts::noCloud;
            if (self->pollTimer_) self->pollTimer_->stop();
        }
        emit self->changed();
    });
}

void AgentController::pollPhone() {
    if (!phoneLogin_ || polling_ || busy_) return;
    if (clock_.now() >= phoneLogin_->expiresAt) {
        if (++renewals_ < kMaxPhoneCodes) return newPhoneCode();
        cancelPhoneLogin();
        phoneError_ = texts::phoneCodeExpired;
        emit changed();
        return;
    }
    polling_ = true;
    QPointer<AgentController> self(this);
    api_->devicePoll(phoneLogin_->code, phoneLogin_->pollToken, this,
                     [self](ApiResult<std::optional<TokenPair>> r) {
                         if (!self) return;
                         self->polling_ = false;
                         if (r.isApiError()) {
                             const auto status = r.error().status;
                             if (status == 404 || status == 410) self->newPhoneCode();
                             return;
                         }
                         if (!r.ok() || !r.value()) return;
                         const TokenPair pair = *r.value();
                         self->cancelPhoneLogin();
                         self->loginWith([pair](QObject*, ApiCallback<TokenPair> cb) { cb(pair); },
                                         [](bool) {});
                     });
}

void AgentController::cancelPhoneLogin() {
    pollTimer_.reset();
    if (phoneLogin_ || phoneError_) {
        phoneLogin_.reset();
        phoneError_.reset();
        emit changed();
    }
}

void AgentController::submitNationalId(const QString& text,
                                       std::function<void(std::optional<QString>)> done) {
    if (!nationalIdToken_ || !config_.gamenetId) return done(std::nullopt);
    const QString digits = keepLatinDigits(text);
    if (!isValidNationalId(digits)) {
        nationalIdError_ = texts::nationalIdInvalid;
        emit changed();
        return done(texts::nationalIdInvalid);
    }
    if (busy_) return done(texts::loginRunning);
    busy_ = true;
    nationalIdError_.reset();
    emit changed();
    const QString token = *nationalIdToken_;
    const QString gamenetId = *config_.gamenetId;
    QPointer<AgentController> self(this);
    auto finish = [self, done](std::optional<QString> result) {
        self->busy_ = false;
        emit self->changed();
        done(result);
    };
    api_->setNationalId(
        token, digits, this, [self, token, gamenetId, finish](ApiResult<ApiNone> r) {
            if (!self) return;
            if (!r.ok()) {
                // The step stays open with its timer running.
                self->nationalIdError_ = r.isApiError() ? r.error().message : texts::noCloud;
                return finish(self->nationalIdError_);
            }
            self->nationalIdTimer_.reset();
            self->nationalIdToken_.reset();
            self->completeLogin(token, gamenetId, [self, finish](ApiResult<bool> ok) {
                if (!self) return;
                if (ok.ok() && ok.value()) return finish(std::nullopt);
                if (ok.isApiError()) self->lastError_ = ok.error().message;
                if (!self->lastError_) self->lastError_ = texts::loginRefused;
                self->resetSession();
                finish(self->lastError_);
            });
        });
}

void AgentController::cancelNationalId() {
    nationalIdTimer_.reset();
    const bool wasOpen = nationalIdToken_.has_value();
    nationalIdToken_.reset();
    nationalIdError_.reset();
    // An abandoned step leaves no tokens behind.
    if (wasOpen) resetSession();
    emit changed();
}

void AgentController::setTopup(TopupStatus status) {
    topup_ = std::move(status);
    emit changed();
}

void AgentController::requestTopup(qint64 amount, const QString& via) {
    if (!state_ || state_->mode != AgentMode::active) return;
    if (topup_ && topup_->isPending()) return;
    const bool validVia = via == "cashier" || via == "online" || via == "card";
    const bool valid = validVia && amount >= 10000 && amount <= 2000000 && amount % 50 == 0;
    const QString id = QStringLiteral("local") + QString::number(++topupCounter_);
    TopupStatus status;
    status.id = id;
    status.via = validVia ? via : QStringLiteral("cashier");
    if (!valid) {
        status.stage = QStringLiteral("failed");
        status.label = texts::topupInvalid;
        return setTopup(status);
    }
    status.amount = amount;
    if (!link_ ||
        !link_->sendEvent(QStringLiteral("topup-request"), {{"amount", amount}, {"via", via}})) {
        status.stage = QStringLiteral("failed");
        status.label = texts::topupNoHub;
        return setTopup(status);
    }
    status.stage = QStringLiteral("confirming");
    status.label = texts::topupSending;
    setTopup(status);
    clock_.callLater(kTopupAnswerMs, this, [this, status] {
        // Only a request still waiting fails: one the customer cancelled stays cancelled.
        if (!topup_ || topup_->id != status.id || topup_->isTerminal()) return;
        TopupStatus failed = status;
        failed.stage = QStringLiteral("failed");
        failed.label = texts::topupNoAnswer;
        setTopup(failed);
    });
}

void AgentController::cancelTopup() {
    if (!topup_ || topup_->isTerminal()) return;
    if (link_) link_->sendEvent(QStringLiteral("topup-cancel"), {});
    TopupStatus cancelled;
    cancelled.id = topup_->id;
    cancelled.amount = topup_->amount;
    cancelled.via = topup_->via;
    cancelled.stage = QStringLiteral("cancelled");
    cancelled.label = texts::topupCancelled;
    setTopup(cancelled);
}

void AgentController::dismissTopup() {
    if (!topup_ || topup_->isPending()) return;
    topup_.reset();
    emit changed();
}

}  // namespace quillarene
