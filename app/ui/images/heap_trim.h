#pragma once

namespace quillarene {

// Hands the heap's free pages back to the system now (glibc's malloc_trim; elsewhere
// nothing). Building or tearing down a screen frees many mid-sized blocks that the allocator
// would otherwise keep as the process's own memory for good.
void trimHeap();
// How many times trimHeap has run in this process.
int heapTrims();

}  // namespace quillarene
