/*
 * Holds the state behind the kiosk's lock screen: sign-in by password, by a texted code or by
 * phone approval, along with the clock, weather and idle behaviour. Requests go to the controller,
 * whose answers come back through callbacks that clear the running flag first and then update the
 * error, step or typed fields. setController supplies the clock that the timers are made from, so
 * the sign-in actions do nothing before it. Errors found by the form itself are kept apart from
 * the controller's and take precedence.
 */
#include "features/lock/lock_form.h"

#include <QRegularExpression>

#include "base/clock.h"
#include "base/digits.h"
#include "core/areas/customer_login.h"
#include "core/runtime/idle_gate.h"
#include "features/lock/lock_texts.h"
#include "lan/weather.h"

namespace quillarene {

// Brings a typed mobile number to the form 09 plus nine digits, or returns nothing. "+98 912 000
// 0000" loses its spaces and plus, then the 98 because twelve digits remain, and the ten left get
// a zero in front: 09120000000.
std::optional<QString> normalizeMobile(const QString& text) {
    QString kept;
    for (QChar c : latinDigits(text))
        if ((c >= u'0' && c <= u'9') || c == u'+') kept.append(c);
    // Only a leading plus is dropped; one further in stays and makes the final pattern fail.
    if (kept.startsWith(u'+')) kept.remove(0, 1);
    // The bare 98 is cut only from twelve digits, because a ten-digit number typed without its
    // zero may itself begin with 98.
    if (kept.startsWith(QLatin1String("0098")))
        kept.remove(0, 4);
    else if (kept.startsWith(QLatin1String("98")) && kept.size() == 12)
        kept.remove(0, 2);
    if (kept.size() == 10 && kept.startsWith(u'9')) kept.prepend(u'0');
    static const QRegularExpression mobile(QStringLiteral("^09\\d{9}$"));
    if (!mobile.match(kept).hasMatch()) return std::nullopt;
    return kept;
}

// The night greeting is the fallback, so it covers 20 to 4 across midnight without a range of its
// own.
Greeting greetingAt(int hour) {
    if (hour >= 5 && hour <= 10) return {texts::greetMorning, QStringLiteral("wb_sunny")};
    if (hour >= 11 && hour <= 15) return {texts::greetDay, QStringLiteral("light_mode")};
    if (hour >= 16 && hour <= 19) return {texts::greetEvening, QStringLiteral("wb_twilight")};
    return {texts::greetNight, QStringLiteral("bedtime")};
}

LockForm::LockForm(QObject* parent) : QObject(parent) {
    connect(&IdleState::instance(), &IdleState::idleChanged, this, [this] {
        emit idleChanged();
        if (IdleState::instance().idle()) onIdle();
        // Runs on both changes: going idle cuts the shown time to the minute, and waking brings
        // the seconds back without waiting for the next tick.
        if (clock_) tickClock();
    });
}

LockForm::~LockForm() {
    // Leaving the screen ends a phone approval nobody can see any more.
    if (controller_) controller_->cancelPhoneLogin();
}

void LockForm::setController(AgentController* controller) {
    if (controller == controller_) return;
    if (controller_) {
        // Disconnected before the cancel, so nothing the old controller emits while cancelling
        // reaches this form.
        disconnect(controller_, nullptr, this, nullptr);
        controller_->cancelPhoneLogin();
    }
    controller_ = controller;
    // The gate and the timers were made from the old clock and are dropped before clock_ changes.
    idleGate_.reset();
    clockTimer_.reset();
    resendTimer_.reset();
    clock_ = controller ? &controller->clock() : nullptr;
    if (controller_) {
        connect(controller_, &AgentController::errorChanged, this, &LockForm::errorChanged);
        connect(controller_, &AgentController::weatherChanged, this, &LockForm::weatherChanged);
        idleGate_ = std::make_unique<IdleGate>(*clock_);
        clockTimer_ = clock_->createTimer();
        connect(clockTimer_.get(), &Timer::timeout, this, &LockForm::tickClock);
        clockTimer_->start(1000);
        // Fills in the time at once; the timer's first tick is a second away.
        tickClock();
    }
    emit controllerChanged();
    // Error text and weather are read through the controller, so both may differ after a swap even
    // though neither signalled.
    emit errorChanged();
    emit weatherChanged();
}

void LockForm::setIdentifier(const QString& text) {
    if (text == identifier_) return;
    identifier_ = text;
    emit fieldsChanged();
}

void LockForm::setPassword(const QString& text) {
    if (text == password_) return;
    password_ = text;
    emit fieldsChanged();
}

void LockForm::setPhone(const QString& text) {
    if (text == phone_) return;
    phone_ = text;
    emit fieldsChanged();
    // The sentTo() text is built from the phone number, so it changes with it while the code step
    // is showing.
    if (codeSent_) emit stepChanged();
}

void LockForm::setCode(const QString& text) {
    if (text == code_) return;
    code_ = text;
    emit fieldsChanged();
}

// A number that cannot be normalized is shown as typed.
QString LockForm::sentTo() const {
    return texts::lockCodeSentTo(faDigits(normalizeMobile(phone_).value_or(phone_)));
}

QString LockForm::resendLabel() const {
    return countdown_ < 1 ? texts::lockResendNow : texts::lockResendIn(faDigits(countdown_));
}

QString LockForm::errorText() const {
    if (localError_) return *localError_;
    return controller_ ? controller_->errorText() : QString();
}

// Derived from the text alone, so the same message gives the same key.
int LockForm::errorKey() const { return int(qHash(errorText())); }

QString LockForm::hint() const {
    return texts::lockHint(controller_ ? controller_->webHost() : QString());
}

bool LockForm::hasWeather() const { return controller_ && controller_->weather().has_value(); }

// Judged against now_, the time on display, so the face changes with tickClock() as well as with
// new weather data.
WeatherFace LockForm::weather() const {
    if (!controller_) return {};
    const std::optional<WeatherInfo> info = controller_->weather();
    return info ? WeatherFace::of(*info, now_) : WeatherFace{};
}

bool LockForm::idle() const { return IdleState::instance().idle(); }

void LockForm::selectTab(int index) {
    if (index == tab_ || index < PasswordTab || index > PhoneTab || !controller_) return;
    tab_ = Tab(index);
    setLocalError(std::nullopt);
    // Old errors go before the phone login starts, so an error it reports straight away is not
    // wiped.
    controller_->clearError();
    emit tabChanged();
    // Every visit of the phone tab shows a fresh code; leaving it stops the polling.
    if (tab_ == PhoneTab)
        controller_->startPhoneLogin();
    else
        controller_->cancelPhoneLogin();
}

void LockForm::sendOtp() {
    if (!controller_ || sending_) return;  // one tap, one text message
    const std::optional<QString> number = normalizeMobile(phone_);
    if (!number) return setLocalError(texts::lockBadMobile);
    setLocalError(std::nullopt);
    setRunning(sending_, true);
    // The answer may come after the form is gone; the QPointer is then null and the callback
    // leaves without touching it.
    QPointer<LockForm> self(this);
    controller_->requestOtp(*number, [self](std::optional<QString> error) {
        if (!self) return;
        self->setRunning(self->sending_, false);
        if (error) return self->setLocalError(*error);
        self->setLocalError(std::nullopt);
        self->codeSent_ = true;
        emit self->stepChanged();
        self->setCountdown(kResendSeconds);
        self->startResendTimer();
    });
}

void LockForm::verifyOtp() {
    if (!controller_ || submitting_) return;
    const std::optional<QString> number = normalizeMobile(phone_);
    if (!number || code_.size() < kCodeLength) return setLocalError(texts::lockShortCode);
    setLocalError(std::nullopt);
    // The password login uses the same flag, so only one sign-in runs at a time, whichever way it
    // was begun.
    setRunning(submitting_, true);
    QPointer<LockForm> self(this);
    controller_->loginWithOtp(*number, code_, [self](bool ok) {
        if (!self) return;
        self->setRunning(self->submitting_, false);
        // A taken code is spent and a refused one wrong: the cells are emptied for a new one.
        // A code the cloud could not check (no answer, too many requests, its own failure)
        // stays, so the same code can be sent again.
        if (ok || (self->controller_ && self->controller_->login()->refused())) self->clearCode();
        // Only a success returns to the phone step; after a failure the code step stays open for
        // another try.
        if (ok && self->codeSent_) {
            self->codeSent_ = false;
            emit self->stepChanged();
        }
    });
}

void LockForm::submitPassword() {
    if (!controller_ || submitting_) return;
    const QString typed = latinDigits(identifier_.trimmed());
    if (typed.isEmpty() || password_.isEmpty()) return setLocalError(texts::lockMissingCredentials);
    setLocalError(std::nullopt);
    // An address with @ goes out as typed and a mobile number in its normalized form. Anything
    // else, such as a user name, passes unchanged apart from the trimming and Latin digits.
    const QString identifier =
        typed.contains(u'@') ? typed : normalizeMobile(typed).value_or(typed);
    setRunning(submitting_, true);
    QPointer<LockForm> self(this);
    controller_->loginWithPassword(identifier, password_, [self](bool ok) {
        if (!self) return;
        self->setRunning(self->submitting_, false);
        // A failed attempt keeps the password so it can be corrected; success or an idle screen
        // empties it.
        if (ok) self->setPassword(QString());
    });
}

void LockForm::editPhone() {
    if (codeSent_) {
        codeSent_ = false;
        emit stepChanged();
    }
    clearCode();
    setLocalError(std::nullopt);
}

void LockForm::setLocalError(std::optional<QString> text) {
    if (text == localError_) return;
    localError_ = std::move(text);
    emit errorChanged();
}

void LockForm::setCountdown(int seconds) {
    if (seconds == countdown_) return;
    countdown_ = seconds;
    emit countdownChanged();
}

void LockForm::startResendTimer() {
    // Replaces any earlier timer, so two countdowns never run at once.
    resendTimer_ = clock_->createTimer();
    connect(resendTimer_.get(), &Timer::timeout, this, &LockForm::tickResend);
    resendTimer_->start(1000);
}

void LockForm::tickResend() {
    // Stops on the tick that reaches zero: from 3 the label goes 2, 1, 0 and the third tick ends
    // the timer.
    if (countdown_ <= 1) {
        resendTimer_->stop();
        setCountdown(0);
        return;
    }
    setCountdown(countdown_ - 1);
}

void LockForm::tickClock() {
    QDateTime now = clock_->now().toLocalTime();
    // An idle screen draws no frames: its time then moves with the minute and shows the
    // minute's start, so the colon stands lit and the seconds bar rests.
    if (IdleState::instance().idle()) {
        // At 14:07:42 this gives 14:07:00. Later ticks in that minute give the same value and
        // return below, so nothing is signalled until 14:08.
        now.setTime(QTime(now.time().hour(), now.time().minute()));
        if (now == now_) return;
    }
    now_ = now;
    emit nowChanged();
    // The card follows the time (day tint, one-liner) and goes when the weather turns stale.
    const bool weather = hasWeather();
    // The comparison with hadWeather_ gives one last signal when the weather disappears; after
    // that the ticks stay silent about it.
    if (weather || weather != hadWeather_) emit weatherChanged();
    hadWeather_ = weather;
}

void LockForm::clearCode() {
    setCode(QString());
    // Sent even when the code was already empty, unlike the signal in setCode().
    emit codeCleared();
}

void LockForm::onIdle() {
    // Nothing secret stays on an unattended kiosk.
    setPassword(QString());
    clearCode();
}

// Takes sending_ or submitting_ by reference, so both flags share one change signal.
void LockForm::setRunning(bool& flag, bool on) {
    if (flag == on) return;
    flag = on;
    emit runningChanged();
}

}  // namespace quillarene
