#include "core/runtime/perf_mode.h"

#include <QFileInfo>
#include <QThread>
#include <QVariantAnimation>
#include <atomic>
#include <vector>

#include "base/platform.h"
#include "core/pc/system_memory_posix.h"
#include "core/pc/system_memory_win32.h"

namespace quillarene {
namespace {
std::atomic<bool> g_lite{false};
std::atomic<qint64> g_cacheBytes{AgentPerf::kFullCacheBytes};
std::atomic<int> g_cacheImages{AgentPerf::kFullCacheImages};

// Touched on the UI thread only.
std::vector<QPointer<QVariantAnimation>>& loops() {
    static std::vector<QPointer<QVariantAnimation>> list;
    return list;
}

void dropDeadLoops() {
    auto& list = loops();
    std::erase_if(list, [](const QPointer<QVariantAnimation>& p) { return p.isNull(); });
}
}  // namespace

bool AgentPerfFlags::lite() const { return AgentPerf::lite(); }

QVariantAnimation* AgentPerfFlags::loop(QVariantAnimation* animation, bool reverse) {
    return AgentPerf::loop(animation, reverse);
}

bool AgentPerf::lite() { return g_lite.load(); }

void AgentPerf::setLite(bool on) {
    if (!on || g_lite.load()) return;  // never back to false within the process
    g_lite.store(true);
    for (const QPointer<QVariantAnimation>& a : loops())
        if (a) a->stop();
    loops().clear();
    emit flags().liteChanged();
}

void AgentPerf::overrideForTests(bool on) {
    if (on) {
        setLite(true);
        return;
    }
    if (!g_lite.load()) return;
    g_lite.store(false);
    emit flags().liteChanged();
}

AgentPerfFlags& AgentPerf::flags() {
    static AgentPerfFlags* instance = new AgentPerfFlags;  // lives as long as the process
    return *instance;
}

QVariantAnimation* AgentPerf::loop(QVariantAnimation* animation, bool reverse) {
    if (!animation || lite()) return animation;
    animation->stop();
    animation->setStartValue(0.0);
    if (reverse) {
        // One way takes the controller's duration; a loop is there and back.
        const int oneWay = animation->duration();
        animation->setKeyValueAt(0.5, 1.0);
        animation->setEndValue(0.0);
        animation->setDuration(oneWay * 2);
    } else {
        animation->setEndValue(1.0);
    }
    animation->setLoopCount(-1);
    animation->start();
    dropDeadLoops();
    loops().emplace_back(animation);
    return animation;
}

int AgentPerf::liveLoops() {
    dropDeadLoops();
    return static_cast<int>(loops().size());
}

qint64 AgentPerf::imageCacheMaxBytes() { return g_cacheBytes.load(); }
int AgentPerf::imageCacheMaxImages() { return g_cacheImages.load(); }

void AgentPerf::applyImageCacheLimits() {
    const bool l = lite();
    g_cacheBytes.store(l ? kLiteCacheBytes : kFullCacheBytes);
    g_cacheImages.store(l ? kLiteCacheImages : kFullCacheImages);
}

bool decideLite(const PerfInputs& in) {
    if (in.perf == QLatin1String("lite")) return true;
    if (in.perf == QLatin1String("full")) return false;
    const bool smallMemory =
        in.totalMemoryMiB && *in.totalMemoryMiB >= 1 && *in.totalMemoryMiB <= 6144;
    return smallMemory || in.processors <= 4 || in.flagFileExists;
}

std::optional<std::uint64_t> totalPhysicalMemoryMiB() {
    if constexpr (kWindowsBuild) return totalPhysicalMemoryMiBWin32();
    return totalPhysicalMemoryMiBPosix();
}

unsigned logicalProcessorCount() {
    if constexpr (kWindowsBuild) return logicalProcessorCountWin32();
    const int n = QThread::idealThreadCount();
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

void choosePerfMode(const std::optional<QString>& flagFile, const std::optional<QString>& perf) {
    PerfInputs in;
    in.perf = perf;
    in.totalMemoryMiB = totalPhysicalMemoryMiB();
    in.processors = logicalProcessorCount();
    in.flagFileExists = flagFile && QFileInfo::exists(*flagFile);
    AgentPerf::setLite(decideLite(in));
    AgentPerf::applyImageCacheLimits();
}

}  // namespace quillarene
