#pragma once

#include <QJsonObject>
#include <QString>

namespace quillarene {

// The controller's hooks into services that come with their own parts of the agent (Steam, game copies, talk companion). The base class does nothing.
class AgentServices {
public:
    virtual ~AgentServices() = default;
    virtual void syncGameInfo() {}
    virtual void restoreSteam() {}
    virtual void endSteamSession() {}
    virtual void startTransferServer() {}
    virtual void stopTransferServer() {}
    virtual void copyGame(const QJsonObject& /*command*/) {}
    virtual void cancelCopy(const QString& /*jobId*/) {}
    virtual void installTalk() {}
};

}  // namespace quillarene
