#pragma once

#include <cstdint>
#include <optional>

namespace quillarene {

// Installed physical memory in MiB from sysconf, or nullopt when the system cannot tell.
std::optional<std::uint64_t> totalPhysicalMemoryMiBPosix();

// This process's resident set in MiB from /proc/self/statm, or nullopt when it cannot be read.
std::optional<std::uint64_t> processResidentMiBPosix();

}  // namespace quillarene
