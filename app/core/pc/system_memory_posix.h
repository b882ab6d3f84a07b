#pragma once

#include <cstdint>
#include <optional>

namespace quillarene {

// Installed physical memory in MiB from sysconf, or nullopt when the system cannot tell.
std::optional<std::uint64_t> totalPhysicalMemoryMiBPosix();

}  // namespace quillarene
