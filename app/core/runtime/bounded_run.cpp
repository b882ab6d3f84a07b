/*
 * Races a program's own answer against a timer from the clock and passes on whichever comes first.
 * Both sides hold a copy of finish, and these copies share one Step that records whether the race
 * is over.
 */
#include "core/runtime/bounded_run.h"

#include <QPointer>
#include <memory>

#include "base/clock.h"

namespace quillarene {

void runBounded(ProcessRunner& runner, Clock& clock, const QString& program,
                const QStringList& arguments, int timeoutMs, QObject* context,
                ProcessRunner::Done done) {
    struct Step {
        bool finished = false;
        ProcessRunner::Done done;
        QPointer<Timer> timer;
    };
    auto step = std::make_shared<Step>();
    step->done = std::move(done);
    auto finish = [step](const ProcessResult& result) {
        if (step->finished) return;
        // Set before done is called, so a second answer arriving during that call is dropped as
        // well.
        step->finished = true;
        if (step->timer) {
            step->timer->stop();
            step->timer->deleteLater();
        }
        auto then = std::move(step->done);
        if (then) then(result);
    };
    std::unique_ptr<Timer> timer = clock.createTimer();
    timer->setParent(context);
    timer->setSingleShot(true);
    // The context is now the timer's parent and owns it; the QPointer turns null if context
    // deletes the timer first.
    step->timer = timer.release();
    QObject::connect(step->timer, &Timer::timeout, context, [finish] {
        ProcessResult late;
        late.started = true;
        late.timedOut = true;
        finish(late);
    });
    // Started before the runner, so an answer given inside run already finds a timer to stop.
    step->timer->start(timeoutMs);
    runner.run(program, arguments, timeoutMs, context, finish);
}

}  // namespace quillarene
