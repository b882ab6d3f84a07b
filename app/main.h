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
// Pinning it also leaves the trim threshold at glibc's 128 KiB, so the few hundred KiB that
// each frame takes and frees at the heap's top went back to the system and came back as fresh
// pages on the next frame: page faults and, with the rasteriser's threads about, a TLB flush
// on other cores at every shrink. Up to kHeapTopKept of free top stays with the process.
inline constexpr int kHeapTopKept = 2 << 20;
void tuneHeapForPictures();

// The scene graph packs small images into one texture atlas whose side follows the window's
// (2048 x 2048, 16 MiB, for a 1080p window) even when a screen holds two small icons. A
// 1024 x 1024 atlas (4 MiB) still takes every image under 512 px; bigger ones and those that
// no longer fit get textures of their own. Runs before the first window; a size given in the
// environment wins.
void tuneSceneGraphForMemory();

// What the host may learn of the application's start.
struct AgentHooks {
    // Runs once on the UI thread when the window has drawn its first frame (the Windows
    // host shows its window and closes the splash there).
    std::function<void()> firstFrame;
    // Runs once with the window's native handle when the window exists (the Windows host
    // sets the title bar's theme there).
    std::function<void(quintptr window)> windowCreated;
};

// The application's entry point: the host hands it every argument after the program path.
// Runs the event loop and returns the process exit code (0 after an early exit).
int agentMain(const QStringList& args, const AgentHooks& hooks = {});

}  // namespace quillarene
