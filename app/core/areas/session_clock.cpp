/*
 * Keeps the last state the hub sent with the monotonic moment it arrived, and works out the view,
 * lock reason, remaining time and balance from the two on demand. Setters and the one-second tick
 * change the inputs and then call publish(), which compares fresh values with the last shown ones
 * and signals the differences. The toast is separate: it signals for itself and runs out in the
 * tick. Between hub states the clocks move only because elapsed time is added or subtracted, so
 * start() is needed for the screens to follow.
 */
#include "core/areas/session_clock.h"

#include <cmath>

#include "base/atomic_file.h"
#include "base/json_read.h"
#include "base/ordered_json.h"
#include "base/saturating.h"
#include "core/runtime/config.h"
#include "core/runtime/core_texts.h"

namespace quillarene {

QString agentViewName(AgentView view) {
    switch (view) {
        case AgentView::Home:
            return QStringLiteral("home");
        case AgentView::Setup:
            return QStringLiteral("setup");
        case AgentView::Locked:
            return QStringLiteral("locked");
        case AgentView::Active:
            return QStringLiteral("active");
        case AgentView::Admin:
            return QStringLiteral("admin");
    }
    return QStringLiteral("?");
}

SessionClock::SessionClock(Clock& clock, const AgentConfig& config,
                           std::function<QString()> stateFile, QObject* parent)
    : QObject(parent), clock_(clock), config_(config), stateFile_(std::move(stateFile)) {
    // Seeded with the present values, so the first publish() signals real changes only. The
    // customer's name can stay empty, as there is no hub state yet.
    shownView_ = view();
    shownLockReason_ = lockReasonText();
    shownGamenet_ = gamenetName();
    shownDevice_ = deviceName();
    shownDeviceLabel_ = deviceLabel();
    shownTimes_ = times();
}

SessionClock::~SessionClock() = default;

void SessionClock::start() {
    tickCounter_ = 0;
    tickTimer_ = clock_.createTimer();
    connect(tickTimer_.get(), &Timer::timeout, this, &SessionClock::onTick);
    tickTimer_->start(kTickMs);
}

void SessionClock::setAdminMode(bool admin) {
    adminMode_ = admin;
    publish();
}

void SessionClock::setLinkStatus(LinkStatus status) {
    linkStatus_ = status;
    publish();
}

void SessionClock::takeState(const AgentState& state) {
    // Read before lastMode_ is overwritten. Only the step into active opens the home launcher; a
    // repeated active state leaves homeFlag_ as it was, so a customer who left home is not pulled
    // back.
    const bool wasActive = lastMode_ == AgentMode::active;
    state_ = state;
    stateAtMs_ = clock_.monotonicMs();
    lastMode_ = state.mode;
    const bool active = state.mode == AgentMode::active;
    if (active && !wasActive) homeFlag_ = true;
    if (!active) homeFlag_ = false;
    writeStateFile();
    publish();
}

void SessionClock::clearState() {
    state_.reset();
    stateAtMs_.reset();
    // With no last mode, the next active state counts as a new session and opens on home again.
    lastMode_.reset();
    publish();
}

void SessionClock::setHome(bool home) {
    homeFlag_ = home;
    publish();
}

void SessionClock::showMessage(const QString& text) {
    message_ = text;
    // A newer message replaces the older one and gets the full 20 seconds; onTick() removes it.
    messageUntilMs_ = clock_.monotonicMs() + kMessageMs;
    emit toastChanged();
}

// The order is the priority: an unconfigured PC shows setup even in admin mode, and admin mode
// wins over any lock. A session whose time ran out locks here without waiting for the hub to say
// so.
AgentView SessionClock::view() const {
    if (!config_.isConfigured()) return AgentView::Setup;
    if (adminMode_) return AgentView::Admin;
    if (!state_ || state_->mode != AgentMode::active) return AgentView::Locked;
    if (isTimeUp()) return AgentView::Locked;
    return homeFlag_ ? AgentView::Home : AgentView::Active;
}

// Counted on the monotonic clock, so a wall-clock jump neither ends a session early nor
// adds time to it.
qint64 SessionClock::elapsedSeconds() const {
    if (!stateAtMs_) return 0;
    // Whole seconds, rounded down: 2999 ms count as 2.
    return std::max<qint64>(0, (clock_.monotonicMs() - *stateAtMs_) / 1000);
}

// Nothing means the hub set no limit or there is no state, which differs from 0, a limit used up.
// With 60 seconds reported and 75 elapsed the result is 0.
std::optional<qint64> SessionClock::remainingSeconds() const {
    if (!state_ || !state_->remaining || !stateAtMs_) return std::nullopt;
    return std::max<qint64>(0, saturatingSub(*state_->remaining, elapsedSeconds()));
}

bool SessionClock::isTimeUp() const {
    const auto rem = remainingSeconds();
    // A value in rem implies state_ is set, so the dereference is sound.
    return rem && *rem < 1 && state_->mode == AgentMode::active;
}

qint64 SessionClock::playedSeconds() const {
    if (!state_ || !stateAtMs_) return 0;
    // Outside an active session the reported figure stands still, so a pause adds no played time.
    if (state_->mode != AgentMode::active) return state_->played;
    return saturatingAdd(state_->played, elapsedSeconds());
}

std::optional<qint64> SessionClock::balance() const {
    if (!state_ || !state_->balance || !stateAtMs_) return std::nullopt;
    // Without a rate, or while not active, nothing is spent locally.
    if (!state_->rate || state_->mode != AgentMode::active) return state_->balance;
    // The product as a whole number while it fits; past the 64-bit range a real number, which
    // a rate that large leaves no less exact.
    const qint64 elapsed = elapsedSeconds();
    qint64 whole = 0;
    const double product = qMulOverflow(elapsed, *state_->rate, &whole)
                               ? double(elapsed) * double(*state_->rate)
                               : double(whole);
    // The rate is per hour: 90 seconds at 50000 make 4500000, divided by 3600 is 1250 spent.
    const qint64 spent = truncToInt64(std::round(product / 3600.0));
    return std::max<qint64>(0, saturatingSub(*state_->balance, spent));
}

// An invalid QVariant carries "no value" to the bindings, so they can tell it from zero.
QVariant SessionClock::remainingValue() const {
    const auto v = remainingSeconds();
    return v ? QVariant::fromValue(*v) : QVariant();
}

QVariant SessionClock::balanceValue() const {
    const auto v = balance();
    return v ? QVariant::fromValue(*v) : QVariant();
}

QString SessionClock::gamenetName() const {
    if (config_.gamenetName) return *config_.gamenetName;
    if (state_) return state_->cafeName;
    return {};
}

QString SessionClock::deviceName() const { return state_ ? state_->device : config_.name; }
QString SessionClock::deviceLabel() const { return state_ ? state_->device : QString(); }

QString SessionClock::customerName() const {
    // A name of nothing but blanks is no name: the screens then show the guest's line.
    return state_ && state_->customer ? state_->customer->trimmed() : QString();
}

// The first match wins. A lost link hides the reasons that rest on the hub's state, and the hub's
// own message comes last.
std::optional<QString> SessionClock::lockReason() const {
    if (config_.isConfigured() && !config_.admin) return texts::lockNoAdminPassword;
    if (linkStatus_ != LinkStatus::online) return texts::lockHubOffline;
    if (!state_) return std::nullopt;
    if (isTimeUp()) return texts::lockTimeUp;
    if (state_->mode == AgentMode::paused) return texts::lockPaused;
    if (state_->mode == AgentMode::maintenance) return texts::lockMaintenance;
    return state_->message;
}

SessionClock::Times SessionClock::times() const {
    return Times{remainingSeconds(), playedSeconds(), balance()};
}

// Each shown value is stored before its signal goes out, so a slot that calls back into publish()
// does not signal the same change twice.
void SessionClock::publish() {
    if (const AgentView v = view(); v != shownView_) {
        shownView_ = v;
        emit viewChanged();
    }
    if (QString reason = lockReasonText(); reason != shownLockReason_) {
        shownLockReason_ = std::move(reason);
        emit lockReasonChanged();
    }
    // The three names share one signal, which goes out once even when several changed together.
    QString gamenet = gamenetName(), device = deviceName(), label = deviceLabel();
    if (gamenet != shownGamenet_ || device != shownDevice_ || label != shownDeviceLabel_) {
        shownGamenet_ = std::move(gamenet);
        shownDevice_ = std::move(device);
        shownDeviceLabel_ = std::move(label);
        emit namesChanged();
    }
    if (QString customer = customerName(); customer != shownCustomer_) {
        shownCustomer_ = std::move(customer);
        emit customerChanged();
    }
    if (const Times t = times(); !(t == shownTimes_)) {
        shownTimes_ = t;
        emit timeChanged();
    }
}

void SessionClock::onTick() {
    ++tickCounter_;
    // Every 20 ticks, about 20 seconds, the file gets a new timestamp even when the mode stayed
    // the same.
    if (tickCounter_ % kStateFileEveryTicks == 0) writeStateFile();
    if (messageUntilMs_ && clock_.monotonicMs() > *messageUntilMs_) {
        message_.reset();
        messageUntilMs_.reset();
        emit toastChanged();
    }
    const AgentView v = view();
    // tick_ advances only while a session is on screen, so its bindings rest on the lock, setup
    // and admin views.
    if (v == AgentView::Home || v == AgentView::Active) {
        ++tick_;
        emit tickChanged();
    }
    publish();
}

void SessionClock::writeStateFile() {
    // Without a hub state the mode is written as locked. The stamp is wall-clock time, since a
    // monotonic value would mean nothing to another program.
    OrderedJsonObject o;
    o.add("mode", agentModeName(state_ ? state_->mode : AgentMode::locked))
        .add("ts", clock_.now().toMSecsSinceEpoch());
    writeFileAtomically(stateFile_(), o.toCompactJson());
}

}  // namespace quillarene
