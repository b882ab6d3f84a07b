#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>
#include <algorithm>
#include <functional>

namespace quillarene::test {

// While it lives, every animation of the UI thread (Qt Quick's and the kit's C++ ones) moves
// only when the test steps it, by the time the test names: a frame between two others is seen
// however busy the machine is, where polling the wall clock could jump past it. Everything
// else (decoding, the network, timers) runs as usual.
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    SteppedAnimations(const SteppedAnimations&) = delete;
    SteppedAnimations& operator=(const SteppedAnimations&) = delete;

    // The animation time since the animations last (re)started.
    qint64 elapsed() const override { return now_ - startedAt_; }

    // Moves the animations on by ms, one frame of frameMs at a time, each drawn.
    void step(int ms, int frameMs = 16) {
        for (int done = 0; done < ms; done += frameMs) frame(std::min(frameMs, ms - done));
    }
    // Steps frame by frame until predicate holds, for at most limitMs of animation time.
    bool stepUntil(const std::function<bool()>& predicate, int limitMs = 5000, int frameMs = 16) {
        for (int done = 0; !predicate(); done += frameMs) {
            if (done >= limitMs) return false;
            frame(frameMs);
        }
        return true;
    }

protected:
    // The animations' clock starts at 0 each time they start running again, as the default
    // driver's does: time stepped before does not reach animations started after.
    void start() override {
        startedAt_ = now_;
        QAnimationDriver::start();
    }

private:
    void frame(int ms) {
        now_ += ms;
        advance();
        QCoreApplication::processEvents();
    }

    qint64 now_ = 0;
    qint64 startedAt_ = 0;
};

}  // namespace quillarene::test
