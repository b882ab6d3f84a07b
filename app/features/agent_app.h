#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

#include "core/api.h"
#include "core/config.h"
#include "core/controller.h"
#include "core/music/agent_music.h"
#include "core/palette_scope.h"
#include "core/preferences.h"

namespace quillarene {

// The application shell shown once start-up is done: it holds the long-lived services that
// the loader built and hands the controller to the screens.
class AgentApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool developer READ developer CONSTANT)
    Q_PROPERTY(quillarene::AgentController* controller READ controller CONSTANT)
    // The box the current view's content fills; an empty size means the whole window.
    Q_PROPERTY(QSize contentBox READ contentBox NOTIFY contentBoxChanged)
    // Compact content hangs at the top centre of the window, centred in developer mode.
    Q_PROPERTY(bool centreCompact READ developer CONSTANT)
public:
    AgentApp(std::unique_ptr<Preferences> preferences, std::unique_ptr<ApiClient> api,
             std::unique_ptr<ConfigStore> store, std::unique_ptr<AgentController> controller,
             std::unique_ptr<AgentMusic> music, bool developer, QObject* parent = nullptr);
    void setTheme(std::unique_ptr<ThemeController> theme);
    ~AgentApp() override;

    bool developer() const { return developer_; }
    Preferences& preferences() { return *preferences_; }
    ApiClient* api() const { return api_.get(); }
    ConfigStore& configStore() { return *store_; }
    AgentController* controller() const { return controller_.get(); }
    AgentMusic* music() const { return music_.get(); }
    ThemeController* theme() const { return theme_.get(); }
    QSize contentBox() const;

signals:
    void contentBoxChanged();

private:
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<ConfigStore> store_;
    std::unique_ptr<AgentController> controller_;
    std::unique_ptr<AgentMusic> music_;
    std::unique_ptr<ThemeController> theme_;
    bool developer_;
};

}  // namespace quillarene
