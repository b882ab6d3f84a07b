#include "core/perf_mode.h"

#include <QFileInfo>
#include <QThread>
#include <atomic>

#ifdef Q_OS_WIN
#include "core/system_memory_win32.h"
#else
#include <unistd.h>
#endif

namespace quillarene {
namespace {
std::atomic<bool> g_lite{false};
std::atomic<qint64> g_cacheBytes{AgentPerf::kFullCacheBytes};
std::atomic<int> g_cacheImages{AgentPerf::kFullCacheImages};
}  // namespace

bool AgentPerf::lite() { return g_lite.load(); }

void AgentPerf::setLite(bool on) {
    if (on) g_lite.store(true);  // never back to false within the process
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
#ifdef Q_OS_WIN
    return totalPhysicalMemoryMiBWin32();
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / (1024 * 1024);
#endif
}

unsigned logicalProcessorCount() {
#ifdef Q_OS_WIN
    return logicalProcessorCountWin32();
#else
    const int n = QThread::idealThreadCount();
    return n > 0 ? static_cast<unsigned>(n) : 1u;
#endif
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
