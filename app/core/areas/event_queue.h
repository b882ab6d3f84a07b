#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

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
    void flush();
    const std::vector<QJsonObject>& events() const { return events_; }
    int size() const { return int(events_.size()); }

signals:
    void sizeChanged();

private:
    Clock& clock_;
    std::function<AgentLink*()> link_;
    std::vector<QJsonObject> events_;
};

}  // namespace quillarene
