#pragma once

#include <cstdint>
#include <optional>

namespace quillarene {

// Installed physical memory in MiB, or nullopt when Windows cannot tell. Feeds the lite-mode
// decision on low-end machines.
std::optional<std::uint64_t> totalPhysicalMemoryMiBWin32();

// This process's working set (its memory held in RAM) in MiB, or nullopt when Windows cannot
// tell.
std::optional<std::uint64_t> processWorkingSetMiBWin32();

// Logical processors across all processor groups (never less than 1).
unsigned logicalProcessorCountWin32();

}  // namespace quillarene
