#pragma once

#include <functional>
#include <memory>

#include "core/system_stats.h"
#include "core/telemetry_extra.h"
#include "features/boot_app.h"
#include "features/window_manager.h"
#include "game_share/launch_item.h"

namespace quillarene {

struct BootContext {
    bool developer = false;
    bool shell = false;
    Clock* clock = &SystemClock::instance();
    // Where the art library fetches from; the API origin empty: Endpoints' own.
    ImageHosts artHosts;
    // The telemetry's network probe (aimed at the given host) and system sampler; when empty,
    // this PC's own: the Windows ones outside developer mode on Windows, else in-memory ones.
    std::function<std::unique_ptr<TelemetryExtra>(const QString& host)> makeNetworkProbe;
    std::function<std::unique_ptr<SystemSampler>()> makeSystemSampler;
    // The one top-level window, shaped by the window-mode driver; none in tests of the loader.
    WindowManager* windows = nullptr;
    // The same window's native handle, for the screen guard.
    quintptr windowHandle = 0;
};

// Builds the running agent's long-lived services in order, reporting progress, and answers
// the application shell (or why it failed).
void bootLoad(const BootContext& context, BootApp::Progress progress,
              std::function<void(BootApp::Outcome)> done);

}  // namespace quillarene
