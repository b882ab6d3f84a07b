/*
 * Runs a real window whose item asks for another update after every sync, and checks the timings
 * QuickFrameTimings reports for the resulting frames. The tests share one path: the fixture
 * registers a callback, shows the window, spins until enough frames have arrived, then
 * unregisters. Delays set on the item before collecting show up as longer frames.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QThread>

#include "features/shell/quick_frame_timings.h"
#include "support/wait.h"

namespace quillarene {
namespace {

// Keeps frames coming; can make the sync (its node update) or the polish of each frame slow.
class BusyItem final : public QQuickItem {
public:
    explicit BusyItem(QQuickItem* parent) : QQuickItem(parent) {
        setFlag(ItemHasContents);
        setSize({100, 100});
    }
    // Zero means no delay; set these before collecting starts.
    int syncSleepMs = 0;
    int polishSleepMs = 0;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        auto* node = static_cast<QSGSimpleRectNode*>(old);
        // Null on the first sync; later syncs get the same node back, which the scene graph owns.
        if (!node) node = new QSGSimpleRectNode(boundingRect(), Qt::darkCyan);
        node->setColor(++frame_ % 2 ? Qt::darkCyan : Qt::darkMagenta);
        if (syncSleepMs) QThread::msleep(syncSleepMs);
        // Queued, so the next request is made on the item's own thread once this sync is over; the
        // sync may run on the render thread. Without it the item would draw once and collect()
        // would time out.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (polishSleepMs) polish();
                update();
            },
            Qt::QueuedConnection);
        return node;
    }
    void updatePolish() override {
        if (polishSleepMs) QThread::msleep(polishSleepMs);
    }

private:
    int frame_ = 0;
};

class FrameTimingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(200, 200);
        // The window's content item owns it.
        item = new BusyItem(window.contentItem());
    }
    // Frames reported until count arrived (at most 10 s).
    std::vector<FrameTiming> collect(QuickFrameTimings& timings, size_t count) {
        std::vector<FrameTiming> frames;
        // The callback holds a reference to the local frames, so it must be unregistered before
        // returning. On a timeout the list is short, hence the callers' size assertions.
        timings.registerTimings([&](const std::vector<FrameTiming>& batch) {
            EXPECT_EQ(QThread::currentThread(), window.thread());
            frames.insert(frames.end(), batch.begin(), batch.end());
        });
        window.show();
        item->update();
        EXPECT_TRUE(test::waitUntil([&] { return frames.size() >= count; }, 10000));
        timings.unregisterTimings();
        return frames;
    }

    QQuickWindow window;
    BusyItem* item = nullptr;
};

TEST_F(FrameTimingsTest, EachFrameReportsOrderedStagesOnTheUiThread) {
    QuickFrameTimings timings(&window);
    const auto frames = collect(timings, 6);
    ASSERT_GE(frames.size(), 6u);
    for (const FrameTiming& f : frames) {
        EXPECT_LE(f.buildStartUs, f.buildFinishUs);
        EXPECT_LE(f.buildFinishUs, f.rasterStartUs);
        EXPECT_LE(f.rasterStartUs, f.rasterFinishUs);
    }
    // Frames must not overlap: one is built only after the previous one's raster ended.
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_LE(frames[i - 1].rasterFinishUs, frames[i].buildStartUs);
}

TEST_F(FrameTimingsTest, ASlowSyncOrPolishMakesASlowFrame) {
    struct Case {
        const char* what;
        int syncMs, polishMs;
    };
    for (const Case& c : {Case{"sync", 60, 0}, Case{"polish", 0, 60}}) {
        SCOPED_TRACE(c.what);
        item->syncSleepMs = c.syncMs;
        item->polishSleepMs = c.polishMs;
        QuickFrameTimings timings(&window);
        const auto frames = collect(timings, 8);
        ASSERT_GE(frames.size(), 8u);
        // The first frames of a run may come before the item asked for its polish.
        int slow = 0;
        // Adds 1 per slow frame: of exactly 8 frames, three may be faster than 60 ms.
        for (const FrameTiming& f : frames) slow += f.frameMs() >= 60.0;
        EXPECT_GE(slow, 5);
    }
}

TEST_F(FrameTimingsTest, NothingArrivesAfterUnregistering) {
    QuickFrameTimings timings(&window);
    // Proves frames are flowing first, so a zero count below means something.
    collect(timings, 3);
    int late = 0;
    FrameGuard guard(timings, [] {});
    guard.attach();
    guard.detach();
    timings.registerTimings([&](const std::vector<FrameTiming>&) { ++late; });
    timings.unregisterTimings();
    item->update();
    test::spinFor(300);
    EXPECT_EQ(late, 0);
}

}  // namespace
}  // namespace quillarene
