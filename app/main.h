#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace quillarene {

struct StartupOptions {
    bool developer = false;
    bool shell = false;
};

// "--dev" and "--shell" count only as whole, exactly spelt arguments.
StartupOptions parseOptions(const QStringList& args);

// A present "onlyUser" (even empty) must equal the user name, ignoring case, untrimmed.
bool userGatePasses(const std::optional<QString>& onlyUser, const QString& userName);

// The frame guard runs only outside developer mode and only when "perf" leaves the choice to
// the agent (absent or "auto").
bool wantsFrameGuard(bool developer, const std::optional<QString>& perf);

// Big pictures (decoded slides, baked scene layers) come and go all day. glibc's heap would
// otherwise raise its mmap threshold after the first one is freed and keep later ones on the
// heap, where the freed space is not given back: the process grew by hundreds of MB over an
// hour of slides. Pinning the threshold at 1 MiB returns each big block on free.
void tuneHeapForPictures();

// What the host may learn of the application's start.
struct AgentHooks {
    // Runs once on the UI thread when the window has drawn its first frame (the Windows
    // host shows its window and closes the splash there).
    std::function<void()> firstFrame;
};

// The application's entry point: the host hands it every argument after the program path.
// Runs the event loop and returns the process exit code (0 after an early exit).
int agentMain(const QStringList& args, const AgentHooks& hooks = {});

}  // namespace quillarene
