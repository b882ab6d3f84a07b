/*
 * Starts a program through QProcess and reports its life in two steps: the callback gets a
 * StartedProcess once the program runs, or null if it cannot start, and that handle later emits
 * exited. The QProcess deletes itself after either end.
 */
#include "game_share/library/program_starter.h"

#include <QPointer>
#include <QProcess>

namespace quillarene {

void StartedProcess::markExited(int exitCode) {
    // A repeated call changes nothing, so the first exit code stays and exited is emitted once.
    if (exited_) return;
    exited_ = true;
    exitCode_ = exitCode;
    emit exited(exitCode);
}

void QtProgramStarter::start(const QString& program, const QStringList& arguments,
                             const std::optional<QString>& workingDirectory, QObject* context,
                             Started done) {
    // The QProcess has no parent and lives until the program ends: destroying it would kill
    // the customer's game.
    auto* process = new QProcess();
    process->setProgram(program);
    process->setArguments(arguments);
    if (workingDirectory) process->setWorkingDirectory(*workingDirectory);
    // Nothing reads the program's output; it must not fill a pipe.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    auto handle = std::make_shared<StartedProcess>();
    // Shared, because each connected lambda holds its own copy of answer and all must see the same
    // flag.
    auto answered = std::make_shared<bool>(false);
    QPointer<QObject> guard(context);
    auto answer = [=](std::shared_ptr<StartedProcess> result) {
        if (*answered) return;
        *answered = true;
        if (guard && done) done(std::move(result));
    };

    QObject::connect(process, &QProcess::started, process, [=] { answer(handle); });
    QObject::connect(process, &QProcess::errorOccurred, process, [=](QProcess::ProcessError e) {
        // Only a failed start gets no finished signal, so only it cleans up here.
        if (e != QProcess::FailedToStart) return;
        answer(nullptr);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [=](int exitCode, QProcess::ExitStatus status) {
                         // After a crash QProcess has no valid exit code, so -1 stands in.
                         handle->markExited(status == QProcess::NormalExit ? exitCode : -1);
                         process->deleteLater();
                     });
    process->start();
}

}  // namespace quillarene
