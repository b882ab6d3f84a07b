#include "base/process_runner.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <memory>

namespace quillarene {

void QtProcessRunner::run(const QString& program, const QStringList& arguments, int timeoutMs,
                          QObject* context, Done done) {
    auto* process = new QProcess();
    auto* deadline = new QTimer(process);
    auto timedOut = std::make_shared<bool>(false);
    auto finished = std::make_shared<bool>(false);
    QPointer<QObject> guard(context);

    auto finish = [=](ProcessResult result) {
        if (*finished) return;
        *finished = true;
        deadline->stop();
        process->deleteLater();
        if (guard && done) done(result);
    };

    QObject::connect(
        process, &QProcess::finished, process, [=](int exitCode, QProcess::ExitStatus status) {
            ProcessResult r;
            r.started = true;
            r.timedOut = *timedOut;
            r.exitCode = (status == QProcess::NormalExit && !*timedOut) ? exitCode : -1;
            r.output = process->readAllStandardOutput();
            r.errorOutput = process->readAllStandardError();
            finish(r);
        });
    QObject::connect(process, &QProcess::errorOccurred, process, [=](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) finish(ProcessResult{});
    });
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, process, [=] {
        *timedOut = true;
        process->kill();
    });
    deadline->start(std::max(0, timeoutMs));
    process->start(program, arguments, QIODevice::ReadOnly);
}

}  // namespace quillarene
