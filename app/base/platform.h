#pragma once

#include <QtGlobal>

namespace quillarene {

// The one place the build chooses its platform. Code for either side compiles on both: a
// choice is `if constexpr (kWindowsBuild)`, so the other side's branch is checked but never
// linked.
#ifdef Q_OS_WIN
inline constexpr bool kWindowsBuild = true;
#else
inline constexpr bool kWindowsBuild = false;
#endif
// Linux's own calls (sendfile, the descriptor walks, /proc) are declared on every build and
// defined on Linux only: a choice is `if constexpr (kLinuxBuild)`, its other branch what
// every other build does.
#ifdef Q_OS_LINUX
inline constexpr bool kLinuxBuild = true;
#else
inline constexpr bool kLinuxBuild = false;
#endif

}  // namespace quillarene
