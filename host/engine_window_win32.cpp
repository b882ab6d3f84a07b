#include "engine_window_win32.h"

#include <utility>

#include "splash_win32.h"

namespace quillarene {

EngineProject BuildEngineProject(const std::wstring& dataFolder, const std::wstring& assetsName,
                                 std::vector<std::string> args) {
    EngineProject project;
    project.assetsPath = dataFolder + L"\\" + assetsName;
    project.icuDataPath = dataFolder + L"\\icudtl.dat";
    project.applicationPath = dataFolder + L"\\app.so";
    project.entryPointArgs = std::move(args);
    return project;
}

void RegisterNativePlugins(EngineController& engine, const NativePlugins& plugins) {
    for (const NativePlugin& plugin : plugins) {
        // Without a registrar the plug-in stays unavailable to the application.
        if (void* registrar = engine.pluginRegistrar(plugin.name)) plugin.registerWith(registrar);
    }
}

EngineWindow::EngineWindow(EngineProject project, EngineLibrary& library, NativePlugins plugins,
                           DarkModeSetter setDarkMode)
    : Win32Window([&library](HMONITOR monitor) { return library.monitorDpi(monitor); },
                  std::move(setDarkMode)),
      project_(std::move(project)),
      library_(library),
      plugins_(std::move(plugins)) {}

EngineWindow::~EngineWindow() {
    // The view goes before the native window that holds it.
    controller_.reset();
}

bool EngineWindow::OnCreated() {
    if (!Win32Window::OnCreated()) return false;
    const RECT client = ClientArea();
    controller_.reset();
    controller_ =
        library_.createController(client.right - client.left, client.bottom - client.top, project_);
    if (!controller_ || !controller_->hasEngine() || controller_->viewWindow() == nullptr)
        return false;
    RegisterNativePlugins(*controller_, plugins_);
    EmbedContent(controller_->viewWindow());
    controller_->setNextFrameCallback([this] { OnFirstFrame(); });
    controller_->forceRedraw();
    return true;
}

void EngineWindow::OnFirstFrame() {
    Show();
    CloseSplash();
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (controller_) {
        LRESULT result = 0;
        if (controller_->handleTopLevelMessage(window, message, wParam, lParam, result))
            return result;
    }
    if (message == WM_FONTCHANGE && controller_) controller_->reloadSystemFonts();
    return Win32Window::HandleMessage(window, message, wParam, lParam);
}

void EngineWindow::OnDestroyed() {
    if (controller_) {
        std::unique_ptr<EngineController> controller = std::move(controller_);
        controller.reset();
    }
    Win32Window::OnDestroyed();
}

}  // namespace quillarene
