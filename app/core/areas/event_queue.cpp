#include "core/areas/event_queue.h"

#include "base/clock.h"
#include "core/runtime/time_format.h"
#include "lan/agent_link.h"

namespace quillarene {

EventQueue::EventQueue(Clock& clock, std::function<AgentLink*()> link, QObject* parent)
    : QObject(parent), clock_(clock), link_(std::move(link)) {}

void EventQueue::queue(const QString& kind, const QJsonObject& data) {
    QJsonObject copy = data;
    copy.insert("at", isoLocalTime(clock_.now()));
    events_.push_back(QJsonObject{{"kind", kind}, {"data", copy}});
    emit sizeChanged();
    flush();
}

void EventQueue::flush() {
    const size_t before = events_.size();
    AgentLink* link = link_();
    while (link && link->status() == LinkStatus::online && !events_.empty()) {
        const QJsonObject event = events_.front();
        if (!link->sendEvent(event.value("kind").toString(), event.value("data").toObject())) break;
        events_.erase(events_.begin());
    }
    if (events_.size() != before) emit sizeChanged();
}

}  // namespace quillarene
