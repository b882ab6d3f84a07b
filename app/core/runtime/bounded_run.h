#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "base/process_runner.h"

namespace quillarene {

class Clock;

// Runs a program with its time-out kept on the clock as well as by the runner, so a step
// whose program never answers still ends: done then gets a timed-out result and a late answer
// is dropped. done never runs once context is gone; context must not be null.
void runBounded(ProcessRunner& runner, Clock& clock, const QString& program,
                const QStringList& arguments, int timeoutMs, QObject* context,
                ProcessRunner::Done done);

// The program started and ended by itself (whatever its exit code).
inline bool ranToEnd(const ProcessResult& r) { return r.started && !r.timedOut; }
// Ended by itself with exit code 0.
inline bool ranOk(const ProcessResult& r) { return ranToEnd(r) && r.exitCode == 0; }

}  // namespace quillarene
