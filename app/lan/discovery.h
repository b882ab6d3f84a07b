#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "base/clock.h"

class QUdpSocket;

namespace quillarene {

// One hub that answered discovery.
struct DiscoveredHub {
    QString address;  // dotted IPv4 the reply came from
    int port = 0;     // the hub's WebSocket port as it says
    QString name;

    bool operator==(const DiscoveredHub&) const = default;
};

// Where the discovery datagram goes: the LAN broadcast by default.
struct DiscoveryTarget {
    QHostAddress address = QHostAddress(QHostAddress::Broadcast);
    quint16 port = 47322;
};

inline constexpr char kDiscoverDatagram[] = "QUILLARENE-HUB-DISCOVER";

// Reads a hub's reply "QUILLARENE-HUB|<port>|<name>" (the name may hold "|").
std::optional<DiscoveredHub> parseHubReply(const QByteArray& datagram, const QString& sender);

// One discovery round: sends the datagram once and collects replies for 2 s.
class HubDiscovery : public QObject {
    Q_OBJECT
public:
    static constexpr int kCollectMs = 2000;
    // Replies from more addresses than this are not kept (a LAN has few hubs).
    static constexpr int kMaxHubs = 64;

    explicit HubDiscovery(DiscoveryTarget target = {}, Clock& clock = SystemClock::instance(),
                          QObject* parent = nullptr);
    ~HubDiscovery() override;

    void start();
    // The hubs so far, in the order their addresses first answered.
    QList<DiscoveredHub> hubs() const { return hubs_; }
    // Datagrams read so far, usable or not.
    int datagramsRead() const { return datagramsRead_; }
    bool isFinished() const { return finished_; }

signals:
    void finished(const QList<quillarene::DiscoveredHub>& hubs);

private:
    void readReplies();
    void finish();

    DiscoveryTarget target_;
    Clock& clock_;
    QUdpSocket* socket_ = nullptr;
    std::unique_ptr<Timer> timer_;
    QList<DiscoveredHub> hubs_;
    int datagramsRead_ = 0;
    bool started_ = false;
    bool finished_ = false;
};

// Finds the hubs on the LAN; done gets the list (empty when none answered) unless context
// is destroyed first.
void discoverHubs(QObject* context, std::function<void(const QList<DiscoveredHub>&)> done,
                  DiscoveryTarget target = {}, Clock& clock = SystemClock::instance());

}  // namespace quillarene
