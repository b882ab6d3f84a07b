#include "host_calls.h"

namespace quillarene {

int runWindowsHost(WindowsHostCalls& calls, const HostAgentRun& agent) {
    if (!calls.attachParentConsole() && calls.debuggerPresent()) calls.attachDebugConsole();
    if (calls.shouldShowSplash()) calls.startSplash();
    calls.initCom();
    const int code = agent(
        calls.arguments(), [&calls] { calls.closeSplash(); },
        [&calls](std::uintptr_t window) { calls.followSystemTheme(window); });
    // An early exit (second instance, another user) never drew a frame.
    calls.closeSplash();
    calls.uninitCom();
    return code;
}

}  // namespace quillarene
