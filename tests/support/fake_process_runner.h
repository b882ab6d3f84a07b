#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "base/process_runner.h"
#include "game_share/library/program_starter.h"

namespace quillarene::test {

// A finished run with this output and exit code.
ProcessResult finishedWith(const QByteArray& output, int exitCode = 0);
// A program that could not be started.
ProcessResult notStarted();
// A run that passed its time-out.
ProcessResult timedOut();

// The script of a PowerShell argument list (the text after -EncodedCommand, decoded); empty
// when there is none.
QString encodedScriptOf(const QStringList& arguments);

// Answers runs from recorded outputs, keyed by program and arguments, and records every call.
// Answers arrive from the event loop, as real runs do, unless synchronous is set.
class FakeProcessRunner final : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        int timeoutMs = 0;
        bool killOnTimeout = true;
    };
    using Matcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    using Handler =
        std::function<ProcessResult(const QString& program, const QStringList& arguments)>;

    // The exact program and arguments.
    void answer(const QString& program, const QStringList& arguments, ProcessResult result);
    // Any call the matcher accepts; the handler may also act (write files) before answering.
    void answerWhen(Matcher matcher, Handler handler);
    // Calls the matcher accepts never answer (a program that hangs); checked before the rules.
    void hangWhen(Matcher matcher) { hangs_.append(std::move(matcher)); }
    // The answer to calls nothing else matches (default: not started).
    void setFallback(ProcessResult result) { fallback_ = std::move(result); }
    // Answer inside run() instead of from the event loop (benchmarks).
    void setSynchronous(bool synchronous) { synchronous_ = synchronous; }
    // Console programs write code page 720, as on a Persian Windows (default: UTF-8, as on
    // Linux).
    void setPersianConsole(bool persian) { persianConsole_ = persian; }
    // A console program's output bytes for this text.
    QByteArray consoleBytes(const QString& text) const;
    QString text(const QByteArray& output, OutputEncoding encoding) const override;

    const QList<Call>& calls() const { return calls_; }
    QList<Call> callsTo(const QString& program) const;
    // Decoded scripts of the PowerShell calls, in order.
    QStringList powerShellScripts() const;
    void clearCalls() { calls_.clear(); }

    void run(const QString& program, const QStringList& arguments, int timeoutMs, QObject* context,
             Done done) override;
    void runWithoutKill(const QString& program, const QStringList& arguments, int timeoutMs,
                        QObject* context, Done done) override;

private:
    void answerRun(Call call, QObject* context, Done done);
    struct Rule {
        Matcher matcher;
        Handler handler;
    };
    ProcessResult resultFor(const QString& program, const QStringList& arguments) const;

    QList<Rule> rules_;
    QList<Matcher> hangs_;
    QList<Call> calls_;
    ProcessResult fallback_ = notStarted();
    bool synchronous_ = false;
    bool persianConsole_ = false;
};

// Records the programs a launch starts; every start succeeds unless its program is listed
// as missing.
class FakeProgramStarter final : public ProgramStarter {
public:
    struct Call {
        QString program;
        QStringList arguments;
        std::optional<QString> workingDirectory;
    };

    void setMissing(const QString& program) { missing_.insert(program); }
    const QList<Call>& calls() const { return calls_; }
    // The processes handed out, in order (null for failed starts).
    const QList<std::shared_ptr<StartedProcess>>& processes() const { return processes_; }

    void start(const QString& program, const QStringList& arguments,
               const std::optional<QString>& workingDirectory, QObject* context,
               Started done) override;

private:
    QSet<QString> missing_;
    QList<Call> calls_;
    QList<std::shared_ptr<StartedProcess>> processes_;
};

}  // namespace quillarene::test
