#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "core/config.h"
#include "core/preferences.h"

namespace quillarene {

// The application shell shown once start-up is done. For now it holds the long-lived
// services that the loader built and shows the PC's identity; the views come with the
// controller.
class AgentApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool developer READ developer CONSTANT)
    Q_PROPERTY(QString pcName READ pcName CONSTANT)
    Q_PROPERTY(bool configured READ configured CONSTANT)
public:
    AgentApp(std::unique_ptr<Preferences> preferences, std::unique_ptr<ConfigStore> store,
             AgentConfig config, bool developer, QObject* parent = nullptr);
    ~AgentApp() override;

    bool developer() const { return developer_; }
    QString pcName() const { return config_.name; }
    bool configured() const { return config_.isConfigured(); }
    Preferences& preferences() { return *preferences_; }
    ConfigStore& configStore() { return *store_; }
    const AgentConfig& config() const { return config_; }

private:
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<ConfigStore> store_;
    AgentConfig config_;
    bool developer_;
};

}  // namespace quillarene
