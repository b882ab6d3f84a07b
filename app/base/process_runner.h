#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace quillarene {

struct ProcessResult {
    bool started = false;   // false when the program could not be started at all
    bool timedOut = false;  // the time-out passed (the child was killed unless left running)
    int exitCode = -1;
    QByteArray output;       // standard output
    QByteArray errorOutput;  // standard error
};

// How a program writes its standard output into our pipe. Console programs (reg, tasklist,
// schtasks) write the console's code page, by default the OEM one: 720 on a Persian Windows,
// where the ANSI code page is 1256. Our PowerShell scripts set their own output to UTF-8.
enum class OutputEncoding { ConsoleCodePage, Utf8 };

// Runs one program directly (never through a shell) and reports how it ended.
class ProcessRunner {
public:
    using Done = std::function<void(const ProcessResult&)>;
    virtual ~ProcessRunner() = default;

    // A run's output as text, read in the encoding its program writes.
    virtual QString text(const QByteArray& output, OutputEncoding encoding) const;

    // done runs on the calling thread's event loop unless context is destroyed first.
    virtual void run(const QString& program, const QStringList& arguments, int timeoutMs,
                     QObject* context, Done done) = 0;

    // As run, but a child still running at the time-out is left to finish by itself: done then
    // reports timedOut and the child is never killed (an installer cut off half-way would leave
    // a broken install). Runners that never kill anything need not override it.
    virtual void runWithoutKill(const QString& program, const QStringList& arguments, int timeoutMs,
                                QObject* context, Done done) {
        run(program, arguments, timeoutMs, context, std::move(done));
    }
};

class QtProcessRunner final : public ProcessRunner {
public:
    void run(const QString& program, const QStringList& arguments, int timeoutMs, QObject* context,
             Done done) override;
    void runWithoutKill(const QString& program, const QStringList& arguments, int timeoutMs,
                        QObject* context, Done done) override;

private:
    static void start(const QString& program, const QStringList& arguments, int timeoutMs,
                      bool killOnTimeout, QObject* context, Done done);
};

}  // namespace quillarene
