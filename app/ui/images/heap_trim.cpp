/*
 * Returns free heap memory to the system under glibc, and counts the calls on every platform.
 */
#include "ui/images/heap_trim.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillarene {
namespace {

std::atomic<int> trims{0};

}  // namespace

void trimHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ++trims;
}

int heapTrims() { return trims.load(); }

}  // namespace quillarene
