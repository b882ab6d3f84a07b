#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <variant>

#include "base/clock.h"

namespace quillarene {

// The boot screen's model: runs the builder, shows its progress, keeps it up for at least the
// minimum time, then hands over the built shell; a failure offers a retry.
class BootApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++")
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canRetry READ failed NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QObject* shell READ shell NOTIFY changed)
public:
    using Progress = std::function<void(const QString& status, double fraction)>;
    // The builder's outcome: the shell, or the reason it failed (never shown to customers).
    using Outcome = std::variant<std::unique_ptr<QObject>, QString>;
    using Builder = std::function<void(Progress progress, std::function<void(Outcome)> done)>;

    static constexpr qint64 kMinimumMs = 900;
    static constexpr double kStartFraction = 0.04;

    BootApp(Builder builder, qint64 minimumMs, Clock& clock = SystemClock::instance(),
            QObject* parent = nullptr);

    QString status() const { return status_; }
    double progress() const { return progress_; }
    bool failed() const { return !error_.isEmpty(); }
    // The fixed customer-facing message while failed; empty otherwise.
    QString errorText() const;
    const QString& error() const { return error_; }
    bool loaded() const { return shell_ != nullptr; }
    QObject* shell() const { return shell_.get(); }

    // Runs the builder from the start; the retry button calls it again.
    Q_INVOKABLE void run();

signals:
    void changed();

private:
    void finish(int runId, Outcome outcome);

    Builder builder_;
    qint64 minimumMs_;
    Clock& clock_;
    int runId_ = 0;
    qint64 startMs_ = 0;
    QString status_;
    double progress_ = kStartFraction;
    QString error_;
    std::unique_ptr<QObject> shell_;
};

// The boot screen's fixed texts, as QML reads them (`BootText.retry`).
class BootText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString retry READ retry CONSTANT)
public:
    explicit BootText(QObject* parent = nullptr) : QObject(parent) {}
    QString retry() const;
};

}  // namespace quillarene
