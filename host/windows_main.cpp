// The Windows entry: everything after it is the start that every build compiles.
#include <windows.h>

#include "host_calls_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    quillarene::HostCallsWin32 calls(instance, commandLine);
    return quillarene::runWindowsHost(calls, quillarene::qtAgentRun());
}
