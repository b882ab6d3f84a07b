/*
 * Covers the decisions made while the agent starts: which arguments count, whether this user may
 * run it, whether lite mode applies, how memory use is tuned and whether another instance is
 * already running. The decision functions are pure and are checked with tables. The others act on
 * the process or the machine, so those tests work with environment variables, the heap, a lock
 * folder and helper processes, and the order of their steps matters.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

#include "core/runtime/perf_mode.h"
#include "main.h"
#include "single_instance.h"
#include "support/wait.h"

namespace quillarene {
namespace {

// Unknown arguments are ignored and position does not matter. Case, an added "=1", a trailing
// space or a missing dash each make an argument unknown.
TEST(StartupOptions, OnlyWholeExactArgumentsCount) {
    struct Case {
        QStringList args;
        bool developer, shell;
    };
    const std::vector<Case> cases = {
        {{}, false, false},
        {{"--dev"}, true, false},
        {{"x", "--shell", "y", "--dev"}, true, true},
        {{"--DEV", "--Shell"}, false, false},
        {{"--dev=1", "--shell ", "-dev", "dev"}, false, false},
        {{"--devx", "--shell"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const StartupOptions o = parseOptions(c.args);
        EXPECT_EQ(o.developer, c.developer);
        EXPECT_EQ(o.shell, c.shell);
    }
}

// A missing value lets everyone in, but an empty one is still a restriction that only an empty
// user name meets. Case folding covers letters beyond ASCII, as the row with "Ädmin" shows.
TEST(UserGate, PresentOnlyUserMustMatchIgnoringCaseWithoutTrimming) {
    struct Case {
        std::optional<QString> onlyUser;
        QString user;
        bool passes;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "anyone", true},
        {std::nullopt, "", true},
        {QString(""), "gamer", false},  // present but empty still gates
        {QString(""), "", true},
        {QString("GAMER"), "gamer", true},
        {QString("gamer"), "Gamer", true},
        {QString("gamer "), "gamer", false},
        {QString("gamer"), "gamer2", false},
        {QString("Ädmin"), "ädmin", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.onlyUser.value_or("<none>") + " / " + c.user).toStdString());
        EXPECT_EQ(userGatePasses(c.onlyUser, c.user), c.passes);
    }
}

// An explicit "full" or "lite" wins over everything else: "full" stays full even with 2048 MiB,
// two processors and the flag set. Otherwise one weak sign is enough, be it memory up to 6144 MiB,
// four processors or fewer, or the flag. A memory size of 0 is treated like an unknown one and
// does not count as weak.
TEST(PerfMode, DecisionTable) {
    struct Case {
        std::optional<QString> perf;
        std::optional<std::uint64_t> memory;
        unsigned processors;
        bool flag;
        bool lite;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 16384, 8, false, false},
        {std::nullopt, 6144, 8, false, true},  // exactly 6144 MiB is weak
        {std::nullopt, 6145, 8, false, false},
        {std::nullopt, 6145, 5, false, false},
        {std::nullopt, 16384, 4, false, true},          // four processors or fewer
        {std::nullopt, 16384, 8, true, true},           // an earlier slow-frames flag
        {std::nullopt, std::nullopt, 8, false, false},  // unknown memory is left out
        {std::nullopt, 0, 8, false, false},
        {QString("auto"), 4096, 8, false, true},
        {QString("lite"), 65536, 32, false, true},
        {QString("full"), 2048, 2, true, false},
    };
    for (const Case& c : cases) {
        // Unknown memory is printed as -1 to tell it apart from the row with a real 0.
        SCOPED_TRACE(::testing::Message()
                     << c.perf.value_or("<none>").toStdString() << " "
                     << (c.memory ? int(*c.memory) : -1) << " " << c.processors << " " << c.flag);
        EXPECT_EQ(decideLite({c.perf, c.memory, c.processors, c.flag}), c.lite);
    }
}

// A fixed "lite" or "full" leaves nothing for slow frames to decide, so only a missing value or
// "auto" gets a guard.
TEST(PerfMode, FrameGuardOnlyOutsideDeveloperModeWhenPerfIsAutomatic) {
    struct Case {
        bool developer;
        std::optional<QString> perf;
        bool guard;
    };
    const std::vector<Case> cases = {
        {false, std::nullopt, true},     {false, QString("auto"), true},
        {false, QString("lite"), false}, {false, QString("full"), false},
        {true, std::nullopt, false},     {true, QString("auto"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.developer << " " << c.perf.value_or("<none>").toStdString());
        EXPECT_EQ(wantsFrameGuard(c.developer, c.perf), c.guard);
    }
}

TEST(PerfMode, ImageCacheLimitsFollowTheLiteFlag) {
    AgentPerf::applyImageCacheLimits();
    // An earlier test in the same process may have left lite mode on, so the full limits are
    // checked only while it is off.
    if (!AgentPerf::lite()) {
        EXPECT_EQ(AgentPerf::imageCacheMaxBytes(), 58'720'256);
        EXPECT_EQ(AgentPerf::imageCacheMaxImages(), 100);
    }
    AgentPerf::setLite(true);
    AgentPerf::setLite(false);  // once on, it stays on
    EXPECT_TRUE(AgentPerf::lite());
    // The limits are read after an explicit apply, which picks them by the current flag: 24 MiB
    // and 40 images in lite mode against 56 MiB and 100 otherwise.
    AgentPerf::applyImageCacheLimits();
    EXPECT_EQ(AgentPerf::imageCacheMaxBytes(), 25'165'824);
    EXPECT_EQ(AgentPerf::imageCacheMaxImages(), 40);
}

TEST(PerfMode, ThisMachineIsReadable) {
    // Zero would be as useless as no answer, since the lite decision skips both.
    const auto memory = totalPhysicalMemoryMiB();
    ASSERT_TRUE(memory);
    EXPECT_GT(*memory, 0u);
    EXPECT_GE(logicalProcessorCount(), 1u);
}

TEST(SceneGraphMemory, AtlasIsSizedDownUnlessTheEnvironmentNamesASize) {
    const QByteArray oldWidth = qgetenv("QSG_ATLAS_WIDTH");
    const QByteArray oldHeight = qgetenv("QSG_ATLAS_HEIGHT");
    qunsetenv("QSG_ATLAS_WIDTH");
    // One variable is unset and the other set, so a single call shows both outcomes: the missing
    // width becomes 1024 and the given height of 512 is left alone.
    qputenv("QSG_ATLAS_HEIGHT", "512");
    tuneSceneGraphForMemory();
    EXPECT_EQ(qgetenv("QSG_ATLAS_WIDTH"), "1024");
    EXPECT_EQ(qgetenv("QSG_ATLAS_HEIGHT"), "512");
    for (const auto& [name, old] :
         {std::pair{"QSG_ATLAS_WIDTH", oldWidth}, std::pair{"QSG_ATLAS_HEIGHT", oldHeight}}) {
        // A null value means the variable was not set before, so it is removed rather than written
        // back as an empty string.
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    }
}

#if defined(__GLIBC__)
// What the heap does with a decoded picture and with a frame's short-lived blocks.
TEST(HeapTuning, BigBlocksGoBackWhileAFramesWorthAtTheTopStays) {
    tuneHeapForPictures();
    static void* volatile sink;  // keeps the compiler from dropping a malloc and its free

    // A picture's block is mapped of its own and unmapped on free.
    const size_t mappedBefore = mallinfo2().hblkhd;
    void* picture = std::malloc(3 << 20);
    sink = picture;
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + (3 << 20));
    std::free(picture);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);

    // A block under the mmap threshold that had to grow the heap lies at its top. Freed, it
    // stays for the next frame's blocks instead of being handed back.
    constexpr size_t kBlock = 900 << 10;
    // The freed block has to be smaller than what the heap may keep at its top; otherwise giving
    // it back would be correct and the check below would mean nothing.
    static_assert(kBlock < size_t(kHeapTopKept));
    std::vector<void*> held;
    void* top = nullptr;
    for (int i = 0; i < 64 && !top; ++i) {
        // sbrk(0) reads the current end of the heap. A block that fits into existing free space
        // leaves it where it is and is only held, to use that space up, until one moves the end
        // and so must lie at the top.
        void* const end = sbrk(0);
        void* block = std::malloc(kBlock);
        std::memset(block, 1, kBlock);
        sink = block;
        if (sbrk(0) > end)
            top = block;
        else
            held.push_back(block);
    }
    ASSERT_NE(top, nullptr) << "no block grew the heap";
    void* const end = sbrk(0);
    std::free(top);
    EXPECT_EQ(sbrk(0), end);
    // Freed only after the check, because blocks next to the top would merge with it and could
    // push the free space past the amount that is kept.
    for (void* block : held) std::free(block);
}
#endif

// Two processes: the first holds the guard, the second is refused and asks it to come forward.
TEST(SingleInstance, ASecondAgentIsRefusedAndRaisesTheFirst) {
    // A lock folder of its own and a test-only name keep the probes apart from an agent that may
    // be running on the same machine.
    QTemporaryDir lockDir;
    const QString probe = QStringLiteral(QUILLARENE_HELPER_DIR "/instance_probe");
    const QString name = QStringLiteral("QuillareneTestInstance");

    QProcess first;
    first.start(probe, {name, lockDir.path()});
    // The second probe may start only after the first reports that it holds the guard, or either
    // of them could win.
    ASSERT_TRUE(first.waitForReadyRead(10000));
    EXPECT_EQ(first.readLine().trimmed(), "running");

    QProcess second;
    second.start(probe, {name, lockDir.path()});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), "refused");

    // The request to come forward arrives in the first process as a further output line, printed
    // after the second one was refused.
    ASSERT_TRUE(first.waitForReadyRead(10000));
    EXPECT_EQ(first.readLine().trimmed(), "raise");
    first.kill();
    // kill() only sends the request, so the test waits for the process to end; until then the lock
    // could still be held and acquire() below could fail.
    first.waitForFinished(5000);

    // Once the first agent is gone (even killed), a new one may run.
    SingleInstanceGuard guard(name, lockDir.path());
    EXPECT_TRUE(guard.acquire());
    SingleInstanceGuard again(name, lockDir.path());
    // Connected before the second attempt, so the signal cannot be missed. It is then awaited, as
    // it need not have arrived by the time acquire() returns.
    QSignalSpy raised(&guard, &SingleInstanceGuard::raiseRequested);
    EXPECT_FALSE(again.acquire());
    EXPECT_TRUE(test::waitUntil([&] { return raised.count() == 1; }));
}

}  // namespace
}  // namespace quillarene
