/*
 * Turns raw Windows counters into percentages and sizes. Only CpuMeter keeps state: the previous
 * reading, against which the next one is measured.
 */
#include "core/pc/system_figures.h"

#include <algorithm>
#include <cmath>

namespace quillarene {

std::optional<int> CpuMeter::update(std::uint64_t idle, std::uint64_t kernel, std::uint64_t user) {
    const std::uint64_t total = kernel + user;
    const auto oldIdle = prevIdle_;
    const auto oldTotal = prevTotal_;
    prevIdle_ = idle;
    prevTotal_ = total;
    if (!oldIdle || !oldTotal) return std::nullopt;
    // Signed deltas: counters read inconsistently may step back and are clamped below.
    const double totalDelta = static_cast<double>(static_cast<std::int64_t>(total - *oldTotal));
    if (!(totalDelta > 0)) return std::nullopt;
    const double idleDelta = static_cast<double>(static_cast<std::int64_t>(idle - *oldIdle));
    // Kernel time includes idle time, so the total covers all processor time. If idle grows by 750
    // and the total by 1000, the share is (1 - 0.75) * 100 = 25.
    const double share = std::round((1.0 - idleDelta / totalDelta) * 100.0);
    return static_cast<int>(std::clamp(share, 0.0, 100.0));
}

int clampedMemoryLoad(std::uint32_t load) {
    return static_cast<int>(std::min<std::uint32_t>(load, 100));
}

std::int64_t mebibytes(std::uint64_t bytes) {
    return static_cast<std::int64_t>(bytes / (1024ull * 1024ull));
}

double gibibytes(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0);
}

}  // namespace quillarene
