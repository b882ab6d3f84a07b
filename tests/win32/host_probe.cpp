// The host runner over a fake engine, for the host tests.
//
//   host_probe [--fail] [--frame-event=NAME] [--entered-event=NAME] [--splash-delay=MS]
//              [--splash-ended-event=NAME]
//
// --fail: the engine cannot be created. --frame-event: the first frame waits for that event
// (otherwise it comes at once). --entered-event: set as the entry point starts.
// --splash-delay: the splash thread waits that long before making its window.
// --splash-ended-event: set as the splash thread ends.
// --args-file=PATH: the engine writes the entry-point arguments it got there, one a line.
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "host_entry_win32.h"
#include "host_probe.h"
#include "splash_win32.h"

namespace {

using namespace quillarene;

std::wstring option(const wchar_t* commandLine, const std::wstring& name) {
    const std::wstring line(commandLine);
    const std::wstring key = L"--" + name + L"=";
    const size_t at = line.find(key);
    if (at == std::wstring::npos) return {};
    const size_t start = at + key.size();
    const size_t end = line.find(L' ', start);
    return line.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

HANDLE openEvent(const std::wstring& name) {
    return name.empty() ? nullptr
                        : OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
}

class FakeController;

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class FakeController : public EngineController {
public:
    explicit FakeController(HANDLE frameEvent) : frameEvent_(frameEvent) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = viewProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuillareneFakeEngineView";
        RegisterClassW(&windowClass);
        view_ = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 100, 100,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
        SetWindowLongPtrW(view_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~FakeController() override {
        SetWindowLongPtrW(view_, GWLP_USERDATA, 0);
        DestroyWindow(view_);
    }
    bool hasEngine() const override { return true; }
    HWND viewWindow() const override { return view_; }
    bool handleTopLevelMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
    void setNextFrameCallback(std::function<void()> callback) override {
        next_ = std::move(callback);
        HWND view = view_;
        HANDLE frame = frameEvent_;
        std::thread([view, frame] {
            if (frame != nullptr) WaitForSingleObject(frame, 60'000);
            PostMessageW(view, HOST_PROBE_FRAME_MESSAGE, 0, 0);
        }).detach();
    }
    void forceRedraw() override { SetWindowLongPtrW(view_, GWL_STYLE, WS_CHILD | WS_VISIBLE); }
    void reloadSystemFonts() override {}
    void* pluginRegistrar(const char*) override { return this; }

    void frame() {
        if (auto next = std::move(next_)) next();
    }

private:
    HANDLE frameEvent_;
    HWND view_ = nullptr;
    std::function<void()> next_;
};

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == HOST_PROBE_FRAME_MESSAGE) {
        if (auto* controller =
                reinterpret_cast<FakeController*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            controller->frame();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class FakeLibrary : public EngineLibrary {
public:
    FakeLibrary(bool fail, HANDLE frameEvent, std::wstring argsFile)
        : fail_(fail), frameEvent_(frameEvent), argsFile_(std::move(argsFile)) {}
    std::unique_ptr<EngineController> createController(int, int,
                                                       const EngineProject& project) override {
        if (!argsFile_.empty()) {
            std::string lines;
            for (const std::string& arg : project.entryPointArgs) lines += arg + "\n";
            HANDLE file = CreateFileW(argsFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
            CloseHandle(file);
        }
        if (fail_) return nullptr;
        return std::make_unique<FakeController>(frameEvent_);
    }
    UINT monitorDpi(HMONITOR) override { return 96; }
    void resyncOutputStreams() override {}

private:
    bool fail_;
    HANDLE frameEvent_;
    std::wstring argsFile_;
};

void registerNothing(void*) {}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    if (HANDLE entered = openEvent(option(commandLine, L"entered-event"))) SetEvent(entered);
    const std::wstring delay = option(commandLine, L"splash-delay");
    HANDLE ended = openEvent(option(commandLine, L"splash-ended-event"));
    SplashSeams seams;
    if (!delay.empty()) {
        const DWORD ms = static_cast<DWORD>(std::stoul(delay));
        seams.beforeWindow = [ms] { Sleep(ms); };
    }
    if (ended != nullptr) seams.threadEnded = [ended] { SetEvent(ended); };
    SetSplashSeams(std::move(seams));

    FakeLibrary library(std::wstring(commandLine).find(L"--fail") != std::wstring::npos,
                        openEvent(option(commandLine, L"frame-event")),
                        option(commandLine, L"args-file"));
    const NativePlugins plugins = {{"audio", registerNothing},
                                   {"video-libraries", registerNothing},
                                   {"video-output", registerNothing},
                                   {"screen", registerNothing},
                                   {"window-manager", registerNothing}};
    return RunHost(instance, commandLine, library, plugins, L"assets");
}
