#pragma once

namespace quillarene {

// Writes all size bytes at the place of a C runtime descriptor's file (WriteFile on its
// handle); 0 when they went, else the Windows error code of the write that failed.
unsigned long writeAllWin32(int descriptor, const char* data, long long size);

}  // namespace quillarene
