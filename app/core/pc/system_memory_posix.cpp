/*
 * Reads memory figures that the system counts in pages and converts them to whole MiB, rounded
 * down.
 */
#include "core/pc/system_memory_posix.h"

#include <unistd.h>

#include <cstdio>

namespace quillarene {

std::optional<std::uint64_t> totalPhysicalMemoryMiBPosix() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return std::nullopt;
    // Multiplying comes first, because 4096 / 1048576 alone would be 0.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / (1024 * 1024);
}

std::optional<std::uint64_t> processResidentMiBPosix() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return std::nullopt;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    // The resident page count is the second field; size is read only to get past the first.
    const int read = std::fscanf(statm, "%llu %llu", &size, &resident);
    std::fclose(statm);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (read != 2 || pageSize <= 0) return std::nullopt;
    return resident * static_cast<std::uint64_t>(pageSize) / (1024 * 1024);
}

}  // namespace quillarene
