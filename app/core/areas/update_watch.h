#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "lan/update_progress.h"

namespace quillarene {

class Clock;
class EventQueue;
class ProcessRunner;
class Timer;

// The agent's own update: the request file for the outside updater, the watch of its progress
// file, and the report of an update that finished by restarting the agent.
class UpdateWatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusText NOTIFY progressChanged)
    Q_PROPERTY(QString stage READ stage NOTIFY progressChanged)
    Q_PROPERTY(int pct READ pct NOTIFY progressChanged)
public:
    struct Deps {
        Clock& clock;
        ProcessRunner& runner;
        EventQueue& events;
        // The path of a file in the data folder.
        std::function<QString(const QString&)> dataFile;
        // Shows a toast (the developer-mode refusal).
        std::function<void(const QString&)> showMessage;
        bool developer = false;
    };
    explicit UpdateWatch(Deps deps, QObject* parent = nullptr);
    ~UpdateWatch() override;

    void requestUpdate();
    void setProgress(const UpdateProgress& progress, bool force = false);
    // After a restart: an install of this version that the updater left counts as done.
    void restoreAfterRestart();
    QString updaterLogTail() const;

    const std::optional<UpdateProgress>& progress() const { return progress_; }
    QString statusText() const { return progress_ ? progress_->statusText() : QString(); }
    QString stage() const { return progress_ ? progress_->stage : QString(); }
    int pct() const { return progress_ ? progress_->pct : 0; }

signals:
    void progressChanged();

private:
    void updaterTaskExists(std::function<void(bool)> done);
    void startWatch();
    void stopWatch();
    void watchTick();
    // The progress file as an object with its numeric "ts" (0 when it has none).
    std::optional<std::pair<QJsonObject, double>> readProgressFile() const;

    Deps deps_;
    std::optional<UpdateProgress> progress_;
    std::unique_ptr<Timer> watch_;
    // The request's wall time, only to tell the updater's stamps from older ones; its age is
    // counted on the monotonic clock, which a clock correction does not move.
    std::optional<QDateTime> requestedAt_;
    std::optional<qint64> requestedAtMs_;
    // The stamp of the progress file that was there at the request, if any.
    std::optional<double> staleTs_;
    std::optional<qint64> sentAtMs_;
};

}  // namespace quillarene
