#include "base/process_runner.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <memory>

#include "base/console_text_win32.h"

namespace quillarene {

QString ProcessRunner::text(const QByteArray& output, OutputEncoding encoding) const {
    if (encoding == OutputEncoding::Utf8) return QString::fromUtf8(output);
    return QString::fromStdU16String(
        consoleOutputToUtf16Win32(std::string_view(output.constData(), output.size())));
}

void QtProcessRunner::run(const QString& program, const QStringList& arguments, int timeoutMs,
                          QObject* context, Done done) {
    start(program, arguments, timeoutMs, true, context, std::move(done));
}

void QtProcessRunner::runWithoutKill(const QString& program, const QStringList& arguments,
                                     int timeoutMs, QObject* context, Done done) {
    start(program, arguments, timeoutMs, false, context, std::move(done));
}

void QtProcessRunner::start(const QString& program, const QStringList& arguments, int timeoutMs,
                            bool killOnTimeout, QObject* context, Done done) {
    auto* process = new QProcess();
    auto* deadline = new QTimer(process);
    auto timedOut = std::make_shared<bool>(false);
    auto reported = std::make_shared<bool>(false);
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;

    auto report = [=](const ProcessResult& result) {
        if (*reported) return;
        *reported = true;
        deadline->stop();
        if ((guard || !hadContext) && done) done(result);
    };

    QObject::connect(
        process, &QProcess::finished, process, [=](int exitCode, QProcess::ExitStatus status) {
            // A child left running past its time-out goes only now, when it has ended: a
            // QProcess destroyed earlier would kill it.
            process->deleteLater();
            ProcessResult r;
            r.started = true;
            r.timedOut = *timedOut;
            r.exitCode = (status == QProcess::NormalExit && !*timedOut) ? exitCode : -1;
            r.output = process->readAllStandardOutput();
            r.errorOutput = process->readAllStandardError();
            report(r);
        });
    QObject::connect(process, &QProcess::errorOccurred, process, [=](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        process->deleteLater();
        report(ProcessResult{});
    });
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, process, [=] {
        *timedOut = true;
        if (killOnTimeout) {
            process->kill();
            return;
        }
        ProcessResult r;
        r.started = true;
        r.timedOut = true;
        report(r);
    });
    deadline->start(std::max(0, timeoutMs));
    // Nothing is ever written to a child: an input left open would keep one that reads it
    // (PowerShell with a redirected input does) waiting until its time-out.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, arguments, QIODevice::ReadOnly);
}

}  // namespace quillarene
