#pragma once

#include <optional>

#include "base/wire_json.h"

namespace quillarene {

// One reading of the PC.
struct SystemSample {
    std::optional<int> cpu;  // percent since the previous reading
    int ram = 0;             // memory load, percent
    qint64 ramMb = 0;        // total physical memory, MiB
    double diskFree = 0;     // GiB available on the system drive
    double diskTotal = 0;    // GiB
    qint64 up = 0;           // seconds since Windows started

    // Keys cpu (null when unknown), ram, ramMb, diskFree, diskTotal (one decimal), up, in this
    // order; the disk figures stay doubles (500.0, not 500).
    WireJson toWireJson() const;
};

class SystemSampler {
public:
    virtual ~SystemSampler() = default;
    // Nothing when the PC could not be read.
    virtual std::optional<SystemSample> sample() = 0;
};

// Until the Windows sampler lands: never a reading (telemetry then sends nothing).
class NullSystemSampler final : public SystemSampler {
public:
    std::optional<SystemSample> sample() override { return std::nullopt; }
};

}  // namespace quillarene
