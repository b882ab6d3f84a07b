#include "core/runtime/stall_watch.h"

#include <QFile>
#include <QFileInfo>

#include "base/atomic_file.h"
#include "core/runtime/perf_mode.h"
#include "core/runtime/time_format.h"

namespace quillarene {

StallWatch::StallWatch(QString file, ViewName viewName, Clock& clock, QObject* parent)
    : QObject(parent), file_(std::move(file)), viewName_(std::move(viewName)), clock_(clock) {}

void StallWatch::start() {
    lastMs_ = clock_.monotonicMs();
    if (timer_) return;
    timer_ = clock_.createTimer();
    connect(timer_.get(), &Timer::timeout, this, &StallWatch::check);
    timer_->start(kPeriodMs);
}

void StallWatch::check() {
    const qint64 now = clock_.monotonicMs();
    const qint64 gap = now - lastMs_;
    lastMs_ = now;
    const qint64 lateness = gap - kPeriodMs;
    if (lateness < kThresholdMs) return;
    QString view;
    try {
        view = viewName_ ? viewName_() : QString();
    } catch (...) {
        view.clear();
    }
    if (view.isEmpty()) view = QStringLiteral("?");
    append(stallLine(clock_.now(), lateness, view, AgentPerf::lite()));
}

void StallWatch::append(const QString& line) {
    // Rewritten whole through a temporary file, as every file of the agent is; the log is
    // small and stalls are rare.
    QByteArray content;
    const QFileInfo info(file_);
    if (info.exists() && info.size() <= kMaxBytes) {
        QFile f(file_);
        if (!f.open(QIODevice::ReadOnly)) return;
        content = f.readAll();
    }
    content += line.toUtf8();
    writeFileAtomically(file_, content);
}

QString StallWatch::stallLine(const QDateTime& at, qint64 latenessMs, const QString& view,
                              bool lite) {
    return isoLocalTime(at) + QStringLiteral(" stall ") + QString::number(latenessMs) +
           QStringLiteral("ms view=") + view + QStringLiteral(" lite=") +
           (lite ? QStringLiteral("true") : QStringLiteral("false")) + u'\n';
}

}  // namespace quillarene
