#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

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

    Deps deps_;
    std::optional<UpdateProgress> progress_;
    std::unique_ptr<Timer> watch_;
    std::optional<QDateTime> requestedAt_;
    std::optional<qint64> sentAtMs_;
};

}  // namespace quillarene
