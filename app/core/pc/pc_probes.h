#pragma once

#include <QString>
#include <memory>

#include "base/clock.h"
#include "core/network/telemetry_extra.h"
#include "core/pc/system_stats.h"

namespace quillarene {

// This PC's system sampler: the Windows one outside developer mode on Windows, else an
// in-memory one. Each owner builds its own, so each has its own CPU baseline.
std::unique_ptr<SystemSampler> makeSystemSampler(bool developer);

// This PC's network probe aimed at host, chosen the same way; each owner its own baseline.
std::unique_ptr<TelemetryExtra> makeNetworkProbe(const QString& host, Clock& clock, bool developer);

}  // namespace quillarene
