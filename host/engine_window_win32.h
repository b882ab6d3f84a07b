#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32_window_win32.h"

namespace quillarene {

// What the engine is told to run; the paths are relative and resolved by the engine.
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring applicationPath;
    std::string entryPoint;
    std::vector<std::string> entryPointArgs;
};

// The folder "data" with the engine's asset folder name, and the arguments for the app.
EngineProject BuildEngineProject(const std::wstring& dataFolder, const std::wstring& assetsName,
                                 std::vector<std::string> args);

// An engine view controller; it owns the engine it created, released with it.
class EngineController {
public:
    virtual ~EngineController() = default;
    virtual bool hasEngine() const = 0;
    // The view's native child window; none when the view could not be made.
    virtual HWND viewWindow() const = 0;
    // True when the engine handled the top-level message; then `result` is its answer.
    virtual bool handleTopLevelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) = 0;
    // Runs once on the UI thread after the next frame has been drawn.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    virtual void forceRedraw() = 0;
    virtual void reloadSystemFonts() = 0;
    // The registrar for a plug-in of that name; null when the engine has none.
    virtual void* pluginRegistrar(const char* name) = 0;
};

// The engine's embedding library as the host uses it.
class EngineLibrary {
public:
    virtual ~EngineLibrary() = default;
    // The controller, which creates the engine from the project first; null on failure.
    virtual std::unique_ptr<EngineController> createController(int width, int height,
                                                               const EngineProject& project) = 0;
    virtual UINT monitorDpi(HMONITOR monitor) = 0;
    virtual void resyncOutputStreams() = 0;
};

// One native plug-in: its registration name and its registration operation.
struct NativePlugin {
    const char* name;
    void (*registerWith)(void* registrar);
};

// In order: audio player, video libraries, video output, screen information, window manager.
using NativePlugins = std::vector<NativePlugin>;

void RegisterNativePlugins(EngineController& engine, const NativePlugins& plugins);

class EngineWindow : public Win32Window {
public:
    EngineWindow(EngineProject project, EngineLibrary& library, NativePlugins plugins,
                 DarkModeSetter setDarkMode = SystemDarkModeSetter());
    ~EngineWindow() override;

    EngineController* controller() const { return controller_.get(); }

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnCreated() override;
    void OnDestroyed() override;
    void OnFirstFrame();

private:
    EngineProject project_;
    std::unique_ptr<EngineController> controller_;
    EngineLibrary& library_;
    NativePlugins plugins_;
};

}  // namespace quillarene
