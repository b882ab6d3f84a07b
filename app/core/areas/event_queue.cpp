/*
 * Keeps events for the hub in arrival order and sends them from the front while the link is
 * online. Queueing stamps the event and flushes at once; whatever stays behind waits for a later
 * flush.
 */
#include "core/areas/event_queue.h"

#include "base/clock.h"
#include "core/runtime/time_format.h"
#include "lan/agent_link.h"

namespace quillarene {

EventQueue::EventQueue(Clock& clock, std::function<AgentLink*()> link, QObject* parent)
    : QObject(parent), clock_(clock), link_(std::move(link)) {}

void EventQueue::queue(const QString& kind, const QJsonObject& data) {
    queueWire(kind, WireJson::fromJsonValue(data));
}

void EventQueue::queueWire(const QString& kind, WireJson data) {
    // Replaces an "at" the caller gave, in its place.
    data.add(QStringLiteral("at"), WireJson::fromString(isoLocalTime(clock_.now())));
    events_.push_back({kind, std::move(data)});
    emit sizeChanged();
    flush();
}

std::vector<QJsonObject> EventQueue::events() const {
    std::vector<QJsonObject> out;
    out.reserve(events_.size());
    for (const Event& e : events_)
        out.push_back(QJsonObject{{"kind", e.kind}, {"data", e.data.toJsonValue()}});
    return out;
}

void EventQueue::flush() {
    const size_t before = events_.size();
    AgentLink* link = link_();
    while (link && link->status() == LinkStatus::online && !events_.empty()) {
        const Event& event = events_.front();
        // An event is erased only after the link has taken it. A refusal ends the loop, so later
        // events cannot overtake it.
        if (!link->sendWireEvent(event.kind, event.data)) break;
        events_.erase(events_.begin());
    }
    // One signal covers the whole run, and none is sent when nothing left.
    if (events_.size() != before) emit sizeChanged();
}

}  // namespace quillarene
