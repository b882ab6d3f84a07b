#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillarene {

// What the Windows start asks of Windows, so the start itself builds and runs anywhere.
class WindowsHostCalls {
public:
    virtual ~WindowsHostCalls() = default;
    // The parent process's console, when there is one.
    virtual bool attachParentConsole() = 0;
    virtual bool debuggerPresent() = 0;
    // A console of its own, for a debugged start without a parent console.
    virtual void attachDebugConsole() = 0;
    // The start gate of the splash for this command line, the splash itself and its end.
    virtual bool shouldShowSplash() = 0;
    virtual void startSplash() = 0;
    virtual void closeSplash() = 0;
    // COM for this thread as a single-threaded apartment, and its end.
    virtual void initCom() = 0;
    virtual void uninitCom() = 0;
    // Every argument after the program path of the process's own command line, as UTF-8.
    virtual std::vector<std::string> arguments() = 0;
    // The title bar follows the user's app theme from now on.
    virtual void followSystemTheme(std::uintptr_t window) = 0;
};

// The agent as the host runs it: its arguments, a call for its first drawn frame and one for
// its window's native handle; answers the exit code.
using HostAgentRun =
    std::function<int(const std::vector<std::string>& args, std::function<void()> firstFrame,
                      std::function<void(std::uintptr_t window)> windowCreated)>;

// The Windows start: the console, the splash and its start gate, COM, the agent (the splash
// closes on its first frame, the title bar follows the theme), then COM's end. Answers the
// agent's exit code.
int runWindowsHost(WindowsHostCalls& calls, const HostAgentRun& agent);

// The agent in Qt: the GUI application and agentMain.
HostAgentRun qtAgentRun();

}  // namespace quillarene
