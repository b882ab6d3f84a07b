#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace quillarene {

// The process-wide lite flag: once on, it stays on for the life of the process.
class AgentPerf {
public:
    static bool lite();
    static void setLite(bool on);

    // Limits for the decoded-image cache; our image loaders read them.
    static qint64 imageCacheMaxBytes();
    static int imageCacheMaxImages();
    static void applyImageCacheLimits();

    static constexpr qint64 kLiteCacheBytes = 25'165'824;  // 24 MiB
    static constexpr int kLiteCacheImages = 40;
    static constexpr qint64 kFullCacheBytes = 58'720'256;  // 56 MiB
    static constexpr int kFullCacheImages = 100;
};

struct PerfInputs {
    std::optional<QString> perf;                  // the configuration's "perf"
    std::optional<std::uint64_t> totalMemoryMiB;  // nothing when it could not be read
    unsigned processors = 0;
    bool flagFileExists = false;
};

// "lite" forces lite mode, "full" forbids it; otherwise a weak PC (6144 MiB or less, 4
// processors or fewer) or an earlier slow-frames flag file decides.
bool decideLite(const PerfInputs& in);

// Reads the PC's memory and processors, decides, sets AgentPerf and the image-cache limits.
// flagFile is nothing in developer mode.
void choosePerfMode(const std::optional<QString>& flagFile, const std::optional<QString>& perf);

std::optional<std::uint64_t> totalPhysicalMemoryMiB();
unsigned logicalProcessorCount();

}  // namespace quillarene
