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

}  // namespace quillarene
