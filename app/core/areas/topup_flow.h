#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "lan/topup.h"

namespace quillarene {

class AgentLink;
class Clock;

// The customer's balance top-up requests during a session, and the hub's reports of them.
class TopupFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY statusChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY statusChanged)
    Q_PROPERTY(QString stage READ stage NOTIFY statusChanged)
    Q_PROPERTY(QString label READ label NOTIFY statusChanged)
    Q_PROPERTY(qint64 amount READ amount NOTIFY statusChanged)
    Q_PROPERTY(QString via READ via NOTIFY statusChanged)
public:
    static constexpr int kAnswerMs = 12000;

    // link gives the current hub link (or null); sessionActive whether a customer plays.
    TopupFlow(Clock& clock, std::function<AgentLink*()> link, std::function<bool()> sessionActive,
              QObject* parent = nullptr);

    void request(qint64 amount, const QString& via);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void dismiss();
    // A report from the hub.
    void setStatus(TopupStatus status);
    // The session ended: nothing stays on screen.
    void clear();

    const std::optional<TopupStatus>& status() const { return topup_; }
    bool shown() const { return topup_.has_value(); }
    bool pending() const { return topup_ && topup_->isPending(); }
    QString stage() const { return topup_ ? topup_->stage : QString(); }
    QString label() const { return topup_ ? topup_->label : QString(); }
    qint64 amount() const { return topup_ ? topup_->amount : 0; }
    QString via() const { return topup_ ? topup_->via : QString(); }

signals:
    void statusChanged();

private:
    Clock& clock_;
    std::function<AgentLink*()> link_;
    std::function<bool()> sessionActive_;
    std::optional<TopupStatus> topup_;
    int counter_ = 0;
};

}  // namespace quillarene
