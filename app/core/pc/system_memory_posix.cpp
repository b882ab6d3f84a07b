#include "core/pc/system_memory_posix.h"

#include <unistd.h>

namespace quillarene {

std::optional<std::uint64_t> totalPhysicalMemoryMiBPosix() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / (1024 * 1024);
}

}  // namespace quillarene
