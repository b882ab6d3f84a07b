#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "base/wire_json.h"

namespace quillarene {

class AgentLink;
class Clock;

// Events for the hub, kept in order until the link is online and takes them.
class EventQueue : public QObject {
    Q_OBJECT
    Q_PROPERTY(int size READ size NOTIFY sizeChanged)
public:
    // link gives the current hub link, or null while there is none.
    EventQueue(Clock& clock, std::function<AgentLink*()> link, QObject* parent = nullptr);

    // Stamps the event with its queueing time and sends what the link will take.
    void queue(const QString& kind, const QJsonObject& data);
    // The same for data whose members leave in the order they were built ("at" comes last).
    void queueWire(const QString& kind, WireJson data);
    void flush();
    // The waiting events as {"kind", "data"} objects.
    std::vector<QJsonObject> events() const;
    int size() const { return int(events_.size()); }

signals:
    void sizeChanged();

private:
    Clock& clock_;
    std::function<AgentLink*()> link_;
    struct Event {
        QString kind;
        WireJson data;
    };
    std::vector<Event> events_;
};

}  // namespace quillarene
