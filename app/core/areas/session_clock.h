#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "core/areas/agent_view.h"
#include "lan/agent_link.h"
#include "lan/models.h"

namespace quillarene {

struct AgentConfig;

// The hub's session state and what the screens show of it: the view, the lock reason, the
// session's clocks and the toast. Every change goes through publish(), which notifies only the
// groups whose values moved, so a one-second tick reaches only the time bindings.
class SessionClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillarene::agent_view::AgentView view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString viewName READ viewName NOTIFY viewChanged)
    Q_PROPERTY(QString lockReason READ lockReasonText NOTIFY lockReasonChanged)
    Q_PROPERTY(QString gamenetName READ gamenetName NOTIFY namesChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY namesChanged)
    Q_PROPERTY(QString customer READ customerName NOTIFY customerChanged)
    Q_PROPERTY(QString toast READ toastText NOTIFY toastChanged)
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)
    Q_PROPERTY(QVariant remainingSeconds READ remainingValue NOTIFY timeChanged)
    Q_PROPERTY(qint64 playedSeconds READ playedSeconds NOTIFY timeChanged)
    Q_PROPERTY(QVariant balance READ balanceValue NOTIFY timeChanged)
public:
    static constexpr int kTickMs = 1000;
    static constexpr int kMessageMs = 20000;
    static constexpr int kStateFileEveryTicks = 20;

    // config is the controller's configuration, read for the names, pairing and admin record;
    // stateFile is where the mode is written for outside watchers.
    SessionClock(Clock& clock, const AgentConfig& config, std::function<QString()> stateFile,
                 QObject* parent = nullptr);
    ~SessionClock() override;

    // Runs the one-second tick.
    void start();

    // Inputs from the other areas and the link.
    void setAdminMode(bool admin);
    void setLinkStatus(LinkStatus status);
    // Takes the hub's state: a new session opens on the home launcher, any other mode leaves it.
    void takeState(const AgentState& state);
    // Forgets the hub's state (the pairing is gone).
    void clearState();
    void setHome(bool home);
    void showMessage(const QString& text);
    // Re-reads the configuration after it changed.
    void publish();

    AgentView view() const;
    int viewIndex() const { return static_cast<int>(view()); }
    QString viewName() const { return agentViewName(view()); }
    bool isTimeUp() const;
    bool isActive() const { return state_ && state_->mode == AgentMode::active; }
    std::optional<qint64> remainingSeconds() const;
    qint64 playedSeconds() const;
    std::optional<qint64> balance() const;
    QVariant remainingValue() const;
    QVariant balanceValue() const;
    QString gamenetName() const;
    QString deviceName() const;
    // The hub's name for this PC; empty without a hub state.
    QString deviceLabel() const;
    // The hub's customer name, trimmed; empty when none came or it was blank.
    QString customerName() const;
    std::optional<QString> lockReason() const;
    QString lockReasonText() const { return lockReason().value_or(QString()); }
    int tick() const { return tick_; }
    const std::optional<QString>& message() const { return message_; }
    QString toastText() const { return message_.value_or(QString()); }
    bool homeFlag() const { return homeFlag_; }
    const std::optional<AgentState>& state() const { return state_; }
    const std::optional<AgentMode>& lastMode() const { return lastMode_; }
    void writeStateFile();

signals:
    void viewChanged();
    void lockReasonChanged();
    void namesChanged();
    void customerChanged();
    void toastChanged();
    void tickChanged();
    void timeChanged();

private:
    struct Times {
        std::optional<qint64> remaining;
        qint64 played = 0;
        std::optional<qint64> balance;
        bool operator==(const Times&) const = default;
    };
    qint64 elapsedSeconds() const;
    Times times() const;
    void onTick();

    Clock& clock_;
    const AgentConfig& config_;
    std::function<QString()> stateFile_;
    std::optional<AgentState> state_;
    std::optional<qint64> stateAtMs_;  // monotonic
    std::optional<AgentMode> lastMode_;
    LinkStatus linkStatus_ = LinkStatus::disconnected;
    bool adminMode_ = false;
    bool homeFlag_ = false;
    std::optional<QString> message_;
    std::optional<qint64> messageUntilMs_;
    int tickCounter_ = 0;
    int tick_ = 0;
    std::unique_ptr<Timer> tickTimer_;

    // What was last notified, so publish() tells only what moved.
    AgentView shownView_ = AgentView::Setup;
    QString shownLockReason_;
    QString shownGamenet_;
    QString shownDevice_;
    QString shownDeviceLabel_;
    QString shownCustomer_;
    Times shownTimes_;
};

}  // namespace quillarene
