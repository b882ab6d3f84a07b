#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

#include "base/preferences.h"
#include "core/catalogue/game_art_library.h"
#include "core/cloud/api.h"
#include "core/controller/controller.h"
#include "core/runtime/config.h"
#include "features/admin/admin_hotkey.h"
#include "features/dashboard/dashboard_services.h"
#include "music/agent_music.h"
#include "ui/style/palette_scope.h"

namespace quillarene {

// The application shell shown once start-up is done: it holds the long-lived services that
// the loader built and hands the controller to the screens.
class AgentApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++")
    Q_PROPERTY(bool developer READ developer CONSTANT)
    Q_PROPERTY(quillarene::AgentController* controller READ controller CONSTANT)
    // The backdrops' art; the screens hand it on.
    Q_PROPERTY(quillarene::GameArtLibrary* artLibrary READ artLibrary CONSTANT)
    // The box the current view's content fills; an empty size means the whole window.
    Q_PROPERTY(QSize contentBox READ contentBox NOTIFY contentBoxChanged)
    // Compact content hangs at the top centre of the window, centred in developer mode.
    Q_PROPERTY(bool centreCompact READ developer CONSTANT)
    // The global admin hot key; the dialog tells it when it has closed.
    Q_PROPERTY(quillarene::AdminHotkey* adminHotkey READ adminHotkey CONSTANT)
    // Made on first read and kept, so it never changes once seen.
    Q_PROPERTY(quillarene::DashboardServices* dashboardServices READ dashboardServices CONSTANT)
    // The music service: the island, the panel and the in-session window read it.
    Q_PROPERTY(quillarene::AgentMusic* music READ music CONSTANT)
public:
    AgentApp(std::unique_ptr<Preferences> preferences, std::unique_ptr<ApiClient> api,
             std::unique_ptr<ConfigStore> store, std::unique_ptr<AgentController> controller,
             std::unique_ptr<AgentMusic> music, bool developer,
             std::unique_ptr<GameArtLibrary> artLibrary = nullptr, QObject* parent = nullptr);
    void setTheme(std::unique_ptr<ThemeController> theme);
    ~AgentApp() override;

    bool developer() const { return developer_; }
    Preferences& preferences() { return *preferences_; }
    ApiClient* api() const { return api_.get(); }
    ConfigStore& configStore() { return *store_; }
    AgentController* controller() const { return controller_.get(); }
    AgentMusic* music() const { return music_.get(); }
    GameArtLibrary* artLibrary() const { return art_.get(); }
    ThemeController* theme() const { return theme_.get(); }
    QSize contentBox() const;
    AdminHotkey* adminHotkey() const { return hotkey_; }
    DashboardServices* dashboardServices();

signals:
    void contentBoxChanged();
    // The one place the admin dialog is opened from: the screen that listens shows it and
    // calls adminHotkey.dialogClosed() however it closes.
    void showAdminDialog();

private:
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<ApiClient> api_;
    std::unique_ptr<ConfigStore> store_;
    std::unique_ptr<AgentController> controller_;
    std::unique_ptr<AgentMusic> music_;
    // After the API client and the preferences it uses, so it goes before them.
    std::unique_ptr<GameArtLibrary> art_;
    std::unique_ptr<ThemeController> theme_;
    AdminHotkey* hotkey_ = nullptr;
    DashboardServices* services_ = nullptr;
    bool developer_;
};

}  // namespace quillarene
