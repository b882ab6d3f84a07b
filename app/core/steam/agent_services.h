#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>

namespace quillarene {

// The controller's hooks into services that come with their own parts of the agent (Steam, game
// information). The base class does nothing.
class AgentServices {
public:
    virtual ~AgentServices() = default;
    virtual void syncGameInfo() {}
    // Before a customer's ticket goes to the hub; done always comes (the login does not wait
    // on its outcome).
    virtual void prepareSteam(const QString& /*accessToken*/, std::function<void()> done) {
        done();
    }
    // Forgets the customer's Steam session details.
    virtual void resetSteamSession() {}
};

}  // namespace quillarene
