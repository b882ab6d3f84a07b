#pragma once

#include <optional>

#include <QVariantMap>

#include "base/wire_json.h"
#include "core/pc/system_figures.h"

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
    // The same keys for the screens (cpu absent when unknown).
    QVariantMap toVariantMap() const;

    static SystemSample fromFigures(const SystemFigures& f);
    bool operator==(const SystemSample&) const = default;
};

class SystemSampler {
public:
    virtual ~SystemSampler() = default;
    // Nothing when the PC could not be read.
    virtual std::optional<SystemSample> sample() = 0;
};

// Never a reading (telemetry then sends nothing).
class NullSystemSampler final : public SystemSampler {
public:
    std::optional<SystemSample> sample() override { return std::nullopt; }
};

// Developer mode, Linux and tests: answers the reading it was given, or nothing.
class MemorySystemSampler final : public SystemSampler {
public:
    explicit MemorySystemSampler(std::optional<SystemSample> value = SystemSample{})
        : value_(std::move(value)) {}
    std::optional<SystemSample> sample() override {
        ++samples_;
        return value_;
    }
    void setValue(std::optional<SystemSample> value) { value_ = std::move(value); }
    int samples() const { return samples_; }

private:
    std::optional<SystemSample> value_;
    int samples_ = 0;
};

}  // namespace quillarene
