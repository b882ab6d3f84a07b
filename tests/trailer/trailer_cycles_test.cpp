// Opening and closing the trailer slot on a stream that stalls: every libmpv thread and the
// render thread end with their surface, and memory stays put.
#include <QDir>
#include <QFile>

#include "support/process_memory.h"
#include "trailer_rig.h"

namespace quillarene {
namespace {

using test::Clips;
using test::mp4Trailer;
using test::TrailerRig;
using test::waitUntil;

// Threads of this process that belong to a trailer: libmpv names its own "mpv/..." (the
// decoder threads it starts inherit the name), the render thread is named by the video item.
QStringList trailerThreads() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly)) continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name.startsWith(QLatin1String("mpv/")) || name == QLatin1String("trailer-render"))
            names.append(name);
    }
    return names;
}

TEST(TrailerCycles, FiftyOpenCloseCyclesOnAStalledStreamLeaveNothingBehind) {
    ASSERT_TRUE(Clips::get().ok) << Clips::get().error.toStdString();
    TrailerRig rig;
    ASSERT_TRUE(rig.scene->ok());
    const QString stalled = rig.server.url(QStringLiteral("/stall/colour.mp4"));
    bool sawThreads = false;
    const auto cycle = [&] {
        rig.setSlot(true);
        const int before = rig.server.allRequests();
        rig.play(mp4Trailer(stalled));
        const bool reached = waitUntil([&] { return rig.server.allRequests() > before; }, 3000);
        sawThreads = sawThreads || !trailerThreads().isEmpty();
        rig.setSlot(false);
        return reached;
    };
    // The first cycles load what stays loaded (libraries, fonts, shaders).
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(cycle());
    ASSERT_TRUE(waitUntil([] { return trailerThreads().isEmpty(); }, 3000))
        << trailerThreads().join(QLatin1Char(',')).toStdString();
    const qint64 baseKiB = test::processMemoryKiB("VmRSS");

    for (int i = 0; i < 50; ++i) ASSERT_TRUE(cycle()) << "cycle " << i;
    EXPECT_TRUE(sawThreads);
    EXPECT_TRUE(waitUntil([] { return trailerThreads().isEmpty(); }, 3000))
        << trailerThreads().join(QLatin1Char(',')).toStdString();
    const qint64 growthKiB = test::processMemoryKiB("VmRSS") - baseKiB;
    EXPECT_LE(growthKiB, 20 * 1024) << growthKiB << " KiB";
}

}  // namespace
}  // namespace quillarene
