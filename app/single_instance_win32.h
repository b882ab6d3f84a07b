#pragma once

#include <string>

namespace quillarene {

// Named mutex of the installed agent; only one may run per machine session.
inline constexpr const wchar_t* kSingleInstanceMutexName = L"QuillareneAgentSingleInstance";
// Developer builds use their own mutex so they can run next to an installed agent.
inline constexpr const wchar_t* kDevInstanceMutexName = L"QuillareneAgentDevInstance";
// Title of the main window, used to bring the running instance to the front.
inline constexpr const wchar_t* kMainWindowTitleWin32 = L"Quillarene Agent";

// Takes the named mutex that marks the running agent. Returns true when this process is the
// only instance. When another instance already holds it, that instance's window (found by
// title) is shown and brought to the foreground and false is returned. The mutex handle is
// deliberately never closed: it has to live as long as the process.
bool singleInstanceGuardWin32(const std::wstring& mutexName, const std::wstring& windowTitle);

}  // namespace quillarene
