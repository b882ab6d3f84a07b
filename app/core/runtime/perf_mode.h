#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

class QVariantAnimation;

namespace quillarene {

// The lite flag as an object that QML can bind to: it tells when the flag goes on.
class AgentPerfFlags : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool lite READ lite NOTIFY liteChanged)
public:
    bool lite() const;
    // For QML: starts an endless controller unless in lite mode (see AgentPerf::loop).
    Q_INVOKABLE QVariantAnimation* loop(QVariantAnimation* animation, bool reverse = false);

signals:
    void liteChanged();
};

// The process-wide lite flag: once on, it stays on for the life of the process.
class AgentPerf {
public:
    static bool lite();
    // Turning lite mode on stops every endless controller started through loop().
    static void setLite(bool on);
    static AgentPerfFlags& flags();
    // Tests switch the flag both ways within one process; the agent never turns it off.
    static void overrideForTests(bool lite);

    // Starts an endless controller, 0 to 1 (and back when reverse is set), unless in lite
    // mode, where it is left at rest. Only a weak reference is kept, so that turning lite
    // mode on later can stop it.
    static QVariantAnimation* loop(QVariantAnimation* animation, bool reverse = false);
    // Controllers started through loop() that still exist.
    static int liveLoops();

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
