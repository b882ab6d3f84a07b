#pragma once

#include "features/boot_app.h"

namespace quillarene {

struct BootContext {
    bool developer = false;
    bool shell = false;
    Clock* clock = &SystemClock::instance();
};

// Builds the running agent's long-lived services in order, reporting progress, and answers
// the application shell (or why it failed).
void bootLoad(const BootContext& context, BootApp::Progress progress,
              std::function<void(BootApp::Outcome)> done);

}  // namespace quillarene
