#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace quillarene {

// A program started for the customer. It is never ended by the agent: it runs as long as it
// runs, and exited() tells its end.
class StartedProcess : public QObject {
    Q_OBJECT
public:
    bool hasExited() const { return exited_; }
    int exitCode() const { return exitCode_; }

    // Called by the starter when the program ended.
    void markExited(int exitCode);

signals:
    void exited(int exitCode);

private:
    bool exited_ = false;
    int exitCode_ = -1;
};

// Starts programs for the customer: directly (no shell), in a working folder, with no time
// limit. The scans' short commands go through ProcessRunner instead, which has a time-out.
class ProgramStarter {
public:
    // The process, or null when the program is missing or cannot run.
    using Started = std::function<void(std::shared_ptr<StartedProcess>)>;
    virtual ~ProgramStarter() = default;

    // done runs on the calling thread's event loop unless context is destroyed first.
    virtual void start(const QString& program, const QStringList& arguments,
                       const std::optional<QString>& workingDirectory, QObject* context,
                       Started done) = 0;
};

class QtProgramStarter final : public ProgramStarter {
public:
    void start(const QString& program, const QStringList& arguments,
               const std::optional<QString>& workingDirectory, QObject* context,
               Started done) override;
};

}  // namespace quillarene
