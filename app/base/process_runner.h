#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace quillarene {

struct ProcessResult {
    bool started = false;   // false when the program could not be started at all
    bool timedOut = false;  // the time-out passed and the child was killed
    int exitCode = -1;
    QByteArray output;       // standard output
    QByteArray errorOutput;  // standard error
};

// Runs one program directly (never through a shell) and reports how it ended.
class ProcessRunner {
public:
    using Done = std::function<void(const ProcessResult&)>;
    virtual ~ProcessRunner() = default;

    // done runs on the calling thread's event loop unless context is destroyed first.
    virtual void run(const QString& program, const QStringList& arguments, int timeoutMs,
                     QObject* context, Done done) = 0;
};

class QtProcessRunner final : public ProcessRunner {
public:
    void run(const QString& program, const QStringList& arguments, int timeoutMs, QObject* context,
             Done done) override;
};

}  // namespace quillarene
