#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/network/telemetry_extra.h"
#include "core/pc/system_stats.h"
#include "features/kiosk/kiosk_guards.h"
#include "features/kiosk/window_manager.h"
#include "features/shell/boot_app.h"
#include "game_share/library/launch_item.h"
#include "game_share/transfer/server/transfer_server.h"

namespace quillarene {

// The loader's steps, by the names it reports them under, in the order it runs them.
namespace bootstep {
inline constexpr char preferences[] = "preferences";
inline constexpr char httpClient[] = "httpClient";
inline constexpr char apiClient[] = "apiClient";
inline constexpr char artLibrary[] = "artLibrary";
inline constexpr char configStore[] = "configStore";
inline constexpr char gameInfo[] = "gameInfo";
inline constexpr char networkProbe[] = "networkProbe";
inline constexpr char steamWatcher[] = "steamWatcher";
inline constexpr char telemetryExtras[] = "telemetryExtras";
inline constexpr char steamLinkProbe[] = "steamLinkProbe";
inline constexpr char systemSampler[] = "systemSampler";
inline constexpr char controller[] = "controller";
inline constexpr char controllerStart[] = "controllerStart";
inline constexpr char steamPolling[] = "steamPolling";
inline constexpr char artLoad[] = "artLoad";
inline constexpr char stallWatch[] = "stallWatch";
inline constexpr char music[] = "music";
inline constexpr char keyGuard[] = "keyGuard";
inline constexpr char screenGuard[] = "screenGuard";
inline constexpr char windowModeDriver[] = "windowModeDriver";
inline constexpr char theme[] = "theme";
inline constexpr char app[] = "app";
}  // namespace bootstep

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
    // The kiosk guards outside developer mode; when empty, the Windows ones on Windows and
    // none elsewhere.
    std::function<std::unique_ptr<KeyGuard>()> makeKeyGuard;
    std::function<std::unique_ptr<ScreenGuard>()> makeScreenGuard;
    // The one top-level window, shaped by the window-mode driver; none in tests of the loader.
    WindowManager* windows = nullptr;
    // The same window's native handle, for the screen guard.
    quintptr windowHandle = 0;
    // Where this PC serves its games to the cafe's other PCs.
    quint16 transferPort = GameTransferServer::kDefaultPort;
    // Told of each step once it is done, with the object it built when there is one (or
    // nullptr). An answered text fails the run at that step, as a failing service would.
    std::function<std::optional<QString>(const QString& step, QObject* built)> onStep;
};

// Builds the running agent's long-lived services in order, reporting progress, and answers
// the application shell (or why it failed). A failed run has released everything it built
// before it answers, so a retry starts from nothing.
void bootLoad(const BootContext& context, BootApp::Progress progress,
              std::function<void(BootApp::Outcome)> done);

}  // namespace quillarene
