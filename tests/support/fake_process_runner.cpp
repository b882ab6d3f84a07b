/*
 * Stands in for running and starting programs, with no real process behind it. Both run methods go
 * through answerRun(), which records the call, drops it if a hang matcher accepts it, and
 * otherwise takes its result from the first matching rule or the fallback. The program starter
 * records calls in the same way and hands out a process object, or null for a missing program.
 * Results reach the callback through a zero timer, so an event loop must run unless the runner is
 * synchronous.
 */
#include "support/fake_process_runner.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "game_share/library/powershell.h"
#include "support/code_page_720.h"

namespace quillarene::test {

ProcessResult finishedWith(const QByteArray& output, int exitCode) {
    ProcessResult r;
    r.started = true;
    r.exitCode = exitCode;
    r.output = output;
    return r;
}

ProcessResult notStarted() { return ProcessResult{}; }

ProcessResult timedOut() {
    ProcessResult r;
    r.started = true;
    r.timedOut = true;
    return r;
}

QString encodedScriptOf(const QStringList& arguments) {
    // The script is the argument right after the switch; a switch that comes last has none and
    // gives an empty string.
    const qsizetype i = arguments.indexOf(QStringLiteral("-EncodedCommand"));
    if (i < 0 || i + 1 >= arguments.size()) return {};
    return psDecode(arguments.at(i + 1));
}

void FakeProcessRunner::answer(const QString& program, const QStringList& arguments,
                               ProcessResult result) {
    // Both must be equal as they stand: another letter case or argument order does not match.
    rules_.append(Rule{[program, arguments](const QString& p, const QStringList& a) {
                           return p == program && a == arguments;
                       },
                       [result](const QString&, const QStringList&) { return result; }});
}

void FakeProcessRunner::answerWhen(Matcher matcher, Handler handler) {
    rules_.append(Rule{std::move(matcher), std::move(handler)});
}

QList<FakeProcessRunner::Call> FakeProcessRunner::callsTo(const QString& program) const {
    QList<Call> out;
    for (const Call& c : calls_)
        if (c.program == program) out << c;
    return out;
}

QStringList FakeProcessRunner::powerShellScripts() const {
    QStringList out;
    for (const Call& c : calls_)
        if (c.program.startsWith(QLatin1String("powershell"))) out << encodedScriptOf(c.arguments);
    return out;
}

QByteArray FakeProcessRunner::consoleBytes(const QString& text) const {
    return persianConsole_ ? toCodePage720(text) : text.toUtf8();
}

QString FakeProcessRunner::text(const QByteArray& output, OutputEncoding encoding) const {
    // Only console output changes with the Persian setting; other encodings are read by the base
    // class, so consoleBytes() and this method must agree on the code page.
    if (persianConsole_ && encoding == OutputEncoding::ConsoleCodePage)
        return fromCodePage720(output);
    return ProcessRunner::text(output, encoding);
}

ProcessResult FakeProcessRunner::resultFor(const QString& program,
                                           const QStringList& arguments) const {
    // Rules are tried in the order they were added, so an earlier broad rule hides a later narrow
    // one.
    for (const Rule& rule : rules_)
        if (rule.matcher(program, arguments)) return rule.handler(program, arguments);
    return fallback_;
}

void FakeProcessRunner::run(const QString& program, const QStringList& arguments, int timeoutMs,
                            QObject* context, Done done) {
    answerRun(Call{program, arguments, timeoutMs, true}, context, std::move(done));
}

void FakeProcessRunner::runWithoutKill(const QString& program, const QStringList& arguments,
                                       int timeoutMs, QObject* context, Done done) {
    answerRun(Call{program, arguments, timeoutMs, false}, context, std::move(done));
}

void FakeProcessRunner::answerRun(Call call, QObject* context, Done done) {
    // Recorded before the hang check, so a call that never answers still shows in calls().
    calls_.append(call);
    for (const Matcher& hang : hangs_)
        if (hang(call.program, call.arguments)) return;
    // The handler acts now, before run() returns, even when the callback comes later from the
    // event loop.
    const ProcessResult result = resultFor(call.program, call.arguments);
    if (synchronous_) {
        if (done) done(result);
        return;
    }
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                       [guard, hadContext = context != nullptr, result, done = std::move(done)] {
                           // A null guard alone could mean that no context was given or that it
                           // has since died; only the second must suppress the callback.
                           if (hadContext && !guard) return;
                           if (done) done(result);
                       });
}

void FakeProgramStarter::start(const QString& program, const QStringList& arguments,
                               const std::optional<QString>& workingDirectory, QObject* context,
                               Started done) {
    calls_.append(Call{program, arguments, workingDirectory});
    std::shared_ptr<StartedProcess> process;
    if (!missing_.contains(program)) process = std::make_shared<StartedProcess>();
    // A failed start adds a null too, so entry i here belongs to call i.
    processes_.append(process);
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                       [guard, hadContext = context != nullptr, process, done = std::move(done)] {
                           if (hadContext && !guard) return;
                           if (done) done(process);
                       });
}

}  // namespace quillarene::test
