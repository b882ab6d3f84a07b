/*
 * Drives EngineWindow with a fake engine, so its order of work can be checked without loading a
 * real one. FakeLibrary hands out a FakeController, and both write what is asked of them into a
 * Record that the test owns. The tests cover the project paths, creation up to the first frame,
 * message routing, release on destruction, and creation that fails halfway. The Record is declared
 * before the library and the window in each test, because the controller still writes to it while
 * being released.
 */
#include "engine_window_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillarene;

// What the fakes saw, in order, together with the first-frame callback they were given.
// handleMessages is set by a test and makes the controller claim one message.
struct Record {
    std::vector<std::string> events;
    std::vector<std::string> registered;
    int width = 0;
    int height = 0;
    EngineProject project;
    std::function<void()> frame;
    bool handleMessages = false;
};

Record* current = nullptr;

HWND makeView() {
    // The static initialiser registers the class once per process; a second registration under the
    // same name would fail, and these tests make several views.
    static const wchar_t* className = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuillareneHostTestView";
        RegisterClassW(&windowClass);
        return windowClass.lpszClassName;
    }();
    return CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

class FakeController : public EngineController {
public:
    // Without a view the handle stays null, which is how a controller that has no view looks to
    // the window.
    FakeController(Record& record, bool engine, bool view)
        : record_(record), engine_(engine), view_(view ? makeView() : nullptr) {}
    ~FakeController() override {
        // Noted on destruction, so a test can tell when the window let go of its controller.
        record_.events.push_back("released");
        if (view_) DestroyWindow(view_);
    }
    bool hasEngine() const override { return engine_; }
    HWND viewWindow() const override { return view_; }
    bool handleTopLevelMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) override {
        // Claims a single message and answers with a recognisable result; for others it returns
        // false, which leaves them to the window.
        if (record_.handleMessages && message == WM_APP + 40) {
            result = 1234;
            return true;
        }
        return false;
    }
    void setNextFrameCallback(std::function<void()> callback) override {
        record_.events.push_back("frame armed");
        // Kept instead of called, so the test decides when the first frame happens.
        record_.frame = std::move(callback);
    }
    void forceRedraw() override { record_.events.push_back("redraw"); }
    void reloadSystemFonts() override { record_.events.push_back("fonts"); }
    void* pluginRegistrar(const char* name) override {
        // Returns before the event is noted, so a plug-in without a registrar leaves no trace in
        // events.
        if (std::string(name) == "screen") return nullptr;  // the engine has none for it
        record_.events.push_back(std::string("registrar ") + name);
        // The registrar is the Record itself, passed as an untyped pointer; registerPlugin casts
        // it back, so the two must agree on the type.
        return &record_;
    }

private:
    Record& record_;
    bool engine_;
    HWND view_;
};

// The flags choose what is missing: the controller, its engine or its view.
class FakeLibrary : public EngineLibrary {
public:
    FakeLibrary(Record& record, bool controller = true, bool engine = true, bool view = true)
        : record_(record), controller_(controller), engine_(engine), view_(view) {}
    std::unique_ptr<EngineController> createController(int width, int height,
                                                       const EngineProject& project) override {
        // The size and project are noted before the controller can be refused, so they are there
        // for failed creations too.
        record_.width = width;
        record_.height = height;
        record_.project = project;
        record_.events.push_back("controller");
        if (!controller_) return nullptr;
        return std::make_unique<FakeController>(record_, engine_, view_);
    }
    // 96 is the Windows default, a scale of 100 %, so sizes are not enlarged whatever the monitor.
    UINT monitorDpi(HMONITOR) override { return 96; }
    void resyncOutputStreams() override {}

private:
    Record& record_;
    bool controller_, engine_, view_;
};

// One function for each index, so that the name it adds to registered shows which entry was
// called. names must keep the same order as the list in plugins().
template <int N>
void registerPlugin(void* registrar) {
    static const char* names[] = {"audio", "video-libraries", "video-output", "screen",
                                  "window-manager"};
    static_cast<Record*>(registrar)->registered.push_back(names[N]);
}

NativePlugins plugins() {
    return {{"audio", registerPlugin<0>},
            {"video-libraries", registerPlugin<1>},
            {"video-output", registerPlugin<2>},
            {"screen", registerPlugin<3>},
            {"window-manager", registerPlugin<4>}};
}

TEST(HostEngine, ProjectPaths) {
    // The asset folder, the ICU data and the application library are placed under the data folder,
    // and the arguments are passed on unchanged.
    const EngineProject project = BuildEngineProject(L"data", L"flutter_assets", {"--dev"});
    EXPECT_EQ(project.assetsPath, L"data\\flutter_assets");
    EXPECT_EQ(project.icuDataPath, L"data\\icudtl.dat");
    EXPECT_EQ(project.applicationPath, L"data\\app.so");
    EXPECT_EQ(project.entryPoint, "");
    EXPECT_EQ(project.entryPointArgs, std::vector<std::string>{"--dev"});
}

TEST(HostEngine, CreatedHiddenAndShownOnTheFirstFrame) {
    Record record;
    FakeLibrary library(record);
    // Held by pointer so that it can be destroyed in the middle of the test, with the record still
    // there to look at.
    auto window = std::make_unique<EngineWindow>(
        BuildEngineProject(L"data", L"assets", {"--shell"}), library, plugins(), [](HWND, BOOL) {});
    ASSERT_TRUE(window->Create(L"Quillarene host engine test", 10, 10, 640, 480));
    HWND main = window->handle();
    // The view was made as a separate popup, so having the main window as its parent proves that
    // it was embedded.
    EXPECT_EQ(GetAncestor(window->controller()->viewWindow(), GA_PARENT), main);
    RECT client;
    GetClientRect(main, &client);
    // The controller gets the size of the client area, not the outer 640 by 480 that includes the
    // frame.
    EXPECT_EQ(record.width, client.right);
    EXPECT_EQ(record.height, client.bottom);
    EXPECT_EQ(record.project.entryPointArgs, std::vector<std::string>{"--shell"});
    // Plug-ins in their fixed order, before the view is embedded and the frame armed; one
    // without a registrar is left out.
    const std::vector<std::string> events = {"controller",
                                             "registrar audio",
                                             "registrar video-libraries",
                                             "registrar video-output",
                                             "registrar window-manager",
                                             "frame armed",
                                             "redraw"};
    EXPECT_EQ(record.events, events);
    EXPECT_EQ(record.registered, (std::vector<std::string>{"audio", "video-libraries",
                                                           "video-output", "window-manager"}));

    EXPECT_FALSE(IsWindowVisible(main));
    // Stops the test if no callback was armed, since calling an empty std::function throws.
    ASSERT_TRUE(record.frame);
    // Plays the engine's first frame; until then the window has to stay hidden.
    record.frame();
    EXPECT_TRUE(IsWindowVisible(main));
    WINDOWPLACEMENT placement{sizeof placement};
    GetWindowPlacement(main, &placement);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));

    window.reset();
    EXPECT_EQ(record.events.back(), "released");
    EXPECT_FALSE(IsWindow(main));
}

TEST(HostEngine, MessagesGoToTheEngineFirst) {
    Record record;
    record.handleMessages = true;
    FakeLibrary library(record);
    EngineWindow window(BuildEngineProject(L"data", L"assets", {}), library, plugins(),
                        [](HWND, BOOL) {});
    ASSERT_TRUE(window.Create(L"Quillarene host engine test", 10, 10, 320, 200));
    EXPECT_EQ(SendMessageW(window.handle(), WM_APP + 40, 0, 0), 1234);
    // Drops the events of the creation, so that the comparison below sees just the font change.
    // The fake does not claim that message, and the window answers it by reloading the fonts.
    record.events.clear();
    SendMessageW(window.handle(), WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(record.events, std::vector<std::string>{"fonts"});
}

TEST(HostEngine, DestroyReleasesTheController) {
    Record record;
    FakeLibrary library(record);
    EngineWindow window(BuildEngineProject(L"data", L"assets", {}), library, plugins(),
                        [](HWND, BOOL) {});
    ASSERT_TRUE(window.Create(L"Quillarene host engine test", 10, 10, 320, 200));
    // The window is destroyed from outside while the EngineWindow object lives on; the controller
    // must go with the window and not wait for the object's destructor.
    DestroyWindow(window.handle());
    EXPECT_EQ(window.controller(), nullptr);
    EXPECT_EQ(record.events.back(), "released");
}

TEST(HostEngine, CreationFailsWithoutControllerEngineOrView) {
    struct Case {
        bool controller, engine, view;
    };
    // Each case takes away one part: no controller at all, a controller without an engine, and one
    // without a view.
    for (const Case c :
         {Case{false, true, true}, Case{true, false, true}, Case{true, true, false}}) {
        Record record;
        FakeLibrary library(record, c.controller, c.engine, c.view);
        EngineWindow window(BuildEngineProject(L"data", L"assets", {}), library, plugins(),
                            [](HWND, BOOL) {});
        EXPECT_FALSE(window.Create(L"Quillarene host engine test", 10, 10, 320, 200));
        // The failure has to be noticed before plug-ins are registered, so none is tied to an
        // engine that is about to be given up.
        EXPECT_TRUE(record.registered.empty());
    }
}

}  // namespace
