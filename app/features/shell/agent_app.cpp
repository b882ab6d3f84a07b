#include "features/shell/agent_app.h"

#include <QCoreApplication>
#include <QMetaMethod>

namespace quillarene {

AgentApp::AgentApp(std::unique_ptr<Preferences> preferences, std::unique_ptr<ApiClient> api,
                   std::unique_ptr<ConfigStore> store, std::unique_ptr<AgentController> controller,
                   std::unique_ptr<AgentMusic> music, bool developer,
                   std::unique_ptr<GameArtLibrary> artLibrary, QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      api_(std::move(api)),
      store_(std::move(store)),
      controller_(std::move(controller)),
      music_(std::move(music)),
      art_(std::move(artLibrary)),
      developer_(developer) {
    if (controller_) {
        connect(controller_.get(), &AgentController::viewChanged, this,
                &AgentApp::contentBoxChanged);
        // The dashboard's services are made the first time the home screen shows.
        connect(controller_.get(), &AgentController::viewChanged, this, [this] {
            if (controller_->view() == AgentView::Home) dashboardServices();
        });
        if (controller_->view() == AgentView::Home) dashboardServices();

        hotkey_ = new AdminHotkey(*controller_, this);
        // Before the shell's screen exists nothing listens, and the key is left alone.
        hotkey_->setCanShow([this] {
            return isSignalConnected(QMetaMethod::fromSignal(&AgentApp::showAdminDialog));
        });
        connect(hotkey_, &AdminHotkey::adminDialogRequested, this, &AgentApp::showAdminDialog);
        // Every hardware key of the application passes the hot key first, whatever has focus.
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(hotkey_);
    }
    if (music_) {
        connect(music_.get(), &AgentMusic::changed, this, &AgentApp::contentBoxChanged);
        connect(music_.get(), &AgentMusic::panelOpenChanged, this, &AgentApp::contentBoxChanged);
    }
}

void AgentApp::setTheme(std::unique_ptr<ThemeController> theme) {
    theme_ = std::move(theme);
    AnimatedPaletteScope::application().setController(theme_.get());
}

DashboardServices* AgentApp::dashboardServices() {
    if (!services_) {
        services_ = controller_ ? DashboardServices::forController(*controller_, this)
                                : new DashboardServices(nullptr, nullptr, nullptr, this);
    }
    return services_;
}

// The compact boxes equal the window sizes the window-mode driver gives the same states.
QSize AgentApp::contentBox() const {
    if (!controller_) return {};
    switch (controller_->view()) {
        case AgentView::Admin:
            return {340, 70};
        case AgentView::Active:
            if (music_ && music_->panelOpen()) return {640, 760};
            if (music_ && music_->isActive()) return {440, 196};
            return {360, 110};
        default:
            return {};
    }
}

// The controller goes first: it still uses the store while it shuts down.
AgentApp::~AgentApp() {
    if (hotkey_) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(hotkey_);
        delete hotkey_;
        hotkey_ = nullptr;
    }
    delete services_;
    services_ = nullptr;
    if (theme_) AnimatedPaletteScope::application().setController(nullptr);
    music_.reset();
    art_.reset();
    controller_.reset();
}

}  // namespace quillarene
