#pragma once

#include <QList>

#include "base/clock.h"
#include "core/talk/talk_installer.h"
#include "support/fake_process_runner.h"

namespace quillarene::test {

// Takes installations without touching the network; the test finishes each one by hand.
class FakeTalkInstaller final : public TalkInstaller {
public:
    FakeTalkInstaller()
        : TalkInstaller(Options{.dataDir = [] { return QString(); }}, SystemClock::instance(),
                        runner_) {}

    void install(Progress progress, QObject*, Done done) override {
        runs.append({std::move(progress), std::move(done)});
    }

    struct Run {
        Progress progress;
        Done done;
    };
    QList<Run> runs;

private:
    static inline FakeProcessRunner runner_;
};

}  // namespace quillarene::test
