#pragma once

// Plain C++ (no Qt, no Windows): shared by the Windows sampler and its tests on both lanes.

#include <cstdint>
#include <optional>

namespace quillarene {

// One reading of the PC as the Windows calls give it.
struct SystemFigures {
    std::optional<int> cpu;  // percent since the previous CPU reading
    int ram = 0;             // memory load, percent
    std::int64_t ramMb = 0;  // total physical memory, MiB
    double diskFree = 0;     // GiB available to this user on the system drive
    double diskTotal = 0;    // GiB
    std::int64_t up = 0;     // seconds since Windows started
};

// The CPU baseline between two readings of the system times (100 ns units).
class CpuMeter {
public:
    // Busy share since the previous reading, or nothing on the first one and when no processor
    // time passed. The baseline moves to this reading in every case.
    std::optional<int> update(std::uint64_t idle, std::uint64_t kernel, std::uint64_t user);
    bool hasBaseline() const { return prevTotal_.has_value(); }

private:
    std::optional<std::uint64_t> prevIdle_;
    std::optional<std::uint64_t> prevTotal_;  // kernel (idle included) + user
};

// Memory load as Windows reports it, clamped to 0..100.
int clampedMemoryLoad(std::uint32_t load);
// Whole MiB, rounded down.
std::int64_t mebibytes(std::uint64_t bytes);
// GiB, not rounded.
double gibibytes(std::uint64_t bytes);

}  // namespace quillarene
