/*
 * Holds at most one top-up status and moves it from a local request to an answer, a failure or a
 * cancellation. A request is checked, sent over the hub link and shown as confirming; later
 * reports replace it through setStatus(), and a timer fails it if none came.
 */
#include "core/areas/topup_flow.h"

#include "base/clock.h"
#include "core/runtime/core_texts.h"
#include "lan/agent_link.h"

namespace quillarene {

TopupFlow::TopupFlow(Clock& clock, std::function<AgentLink*()> link,
                     std::function<bool()> sessionActive, QObject* parent)
    : QObject(parent),
      clock_(clock),
      link_(std::move(link)),
      sessionActive_(std::move(sessionActive)) {}

void TopupFlow::setStatus(TopupStatus status) {
    topup_ = std::move(status);
    emit statusChanged();
}

void TopupFlow::clear() {
    if (!topup_) return;
    topup_.reset();
    emit statusChanged();
}

void TopupFlow::request(qint64 amount, const QString& via) {
    // Without a session, or while another request is pending, the call does nothing and the shown
    // status stays.
    if (!sessionActive_()) return;
    if (topup_ && topup_->isPending()) return;
    const bool validVia = via == "cashier" || via == "online" || via == "card";
    // The amount must be 10000 to 2000000 in steps of 50: 10050 passes, 10020 does not.
    const bool valid = validVia && amount >= 10000 && amount <= 2000000 && amount % 50 == 0;
    // A new number for each attempt lets the timer below tell its own request from a later one.
    const QString id = QStringLiteral("local") + QString::number(++counter_);
    TopupStatus status;
    status.id = id;
    status.via = validVia ? via : QStringLiteral("cashier");
    if (!valid) {
        status.stage = QStringLiteral("failed");
        status.label = texts::topupInvalid;
        return setStatus(status);
    }
    status.amount = amount;
    AgentLink* link = link_();
    if (!link ||
        !link->sendEvent(QStringLiteral("topup-request"), {{"amount", amount}, {"via", via}})) {
        status.stage = QStringLiteral("failed");
        status.label = texts::topupNoHub;
        return setStatus(status);
    }
    status.stage = QStringLiteral("confirming");
    status.label = texts::topupSending;
    setStatus(status);
    // The timer is not stopped when an answer comes; it compares ids and stages when it fires
    // instead.
    clock_.callLater(kAnswerMs, this, [this, status] {
        // Only a request still waiting fails: one the customer cancelled stays cancelled.
        if (!topup_ || topup_->id != status.id || topup_->isTerminal()) return;
        TopupStatus failed = status;
        failed.stage = QStringLiteral("failed");
        failed.label = texts::topupNoAnswer;
        setStatus(failed);
    });
}

void TopupFlow::cancel() {
    if (!topup_ || topup_->isTerminal()) return;
    // The hub is told if there is a link, but the status becomes cancelled either way.
    if (AgentLink* link = link_()) link->sendEvent(QStringLiteral("topup-cancel"), {});
    TopupStatus cancelled;
    cancelled.id = topup_->id;
    cancelled.amount = topup_->amount;
    cancelled.via = topup_->via;
    cancelled.stage = QStringLiteral("cancelled");
    cancelled.label = texts::topupCancelled;
    setStatus(cancelled);
}

void TopupFlow::dismiss() {
    // A pending request cannot be dismissed, only cancelled, so its outcome still reaches the
    // screen.
    if (!topup_ || topup_->isPending()) return;
    topup_.reset();
    emit statusChanged();
}

}  // namespace quillarene
