#pragma once

#include <QtGlobal>

namespace quillarene::test {

// A memory figure of this process in KiB from /proc/self/status ("VmRSS" now, "VmHWM" at its
// peak); 0 where it cannot be read.
qint64 processMemoryKiB(const char* field);

}  // namespace quillarene::test
