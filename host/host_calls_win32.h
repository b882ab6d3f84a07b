#pragma once

#include "host_calls.h"

namespace quillarene {

// The Windows start's calls over kernel32, ole32, the splash and the theme.
class HostCallsWin32 final : public WindowsHostCalls {
public:
    // instance: the executable's HINSTANCE; commandLine: the one wWinMain was given.
    HostCallsWin32(void* instance, const wchar_t* commandLine)
        : instance_(instance), commandLine_(commandLine) {}
    bool attachParentConsole() override;
    bool debuggerPresent() override;
    void attachDebugConsole() override;
    bool shouldShowSplash() override;
    void startSplash() override;
    void closeSplash() override;
    void initCom() override;
    void uninitCom() override;
    std::vector<std::string> arguments() override;
    void followSystemTheme(std::uintptr_t window) override;

private:
    void* instance_;
    const wchar_t* commandLine_;
};

}  // namespace quillarene
