#pragma once

#include <QtGlobal>

namespace quillarene::test {

// A memory figure of this process in KiB from /proc/self/status ("VmRSS" now, "VmHWM" at its
// peak); 0 where it cannot be read.
qint64 processMemoryKiB(const char* field);

// Sets the peak resident size ("VmHWM") back to the current one; false where Linux does not
// allow it.
bool resetPeakMemory();

}  // namespace quillarene::test
