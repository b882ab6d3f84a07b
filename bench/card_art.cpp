/*
 * Serves generated pictures through a fake cloud and measures what redrawing an unchanged window
 * costs. The pictures are encoded before the handler is installed, so requests don't pay for JPEG
 * encoding. The frame measurement takes a CPU snapshot before and after a run of redraws and
 * divides the difference by the intervals recorded, because the thread counters are running
 * totals.
 */
#include "card_art.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQuickWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include "support/fake_cloud.h"
#include "support/wait.h"

namespace quillarene::bench {

QByteArray artJpeg(int i) {
    QImage image(920, 430, QImage::Format_RGB32);
    // The hue steps by 37 degrees and wraps: i = 10 gives 370 % 360 = 10.
    image.fill(QColor::fromHsv((i * 37) % 360, 150, 210));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

void serveArt(test::FakeCloud& cloud) {
    auto bodies = std::make_shared<std::vector<QByteArray>>();
    for (int i = 0; i < 24; ++i) bodies->push_back(artJpeg(i));
    cloud.handler = [bodies](const test::CloudRequest& r) -> std::optional<test::CloudAnswer> {
        if (!r.path.startsWith(QLatin1String("/art/"))) return std::nullopt;
        // "/art/30.jpg" yields 30, then picture 30 % 24 = 6; a name that isn't a number yields 0.
        const int i = r.path.mid(5).section(QLatin1Char('.'), 0, 0).toInt();
        return test::CloudAnswer{200, (*bodies)[size_t(i) % bodies->size()],
                                 QByteArray("image/jpeg")};
    };
}

CpuUse cpuUse() {
    CpuUse use;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile sched(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || !sched.open(QIODevice::ReadOnly)) continue;
        // The first schedstat field is time on the CPU in nanoseconds.
        const double ms = sched.readAll().split(' ').value(0).toDouble() / 1e6;
        // On Linux the main thread's id equals the process id.
        if (tid == self)
            use.main += ms;
        else if (comm.readAll().startsWith("llvmpipe"))
            use.raster += ms;
    }
    return use;
}

StillFrames stillFrames(QQuickWindow* window, int ms) {
    std::vector<double> frames;
    qint64 last = -1;
    QElapsedTimer clock;
    clock.start();
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) frames.push_back((now - last) / 1e6);
        last = now;
        // Asking for the next frame on each swap keeps an unchanged window drawing.
        window->update();
    });
    const CpuUse before = cpuUse();
    window->update();
    test::spinFor(ms);
    // The callback holds references to locals, so it must be disconnected before returning.
    QObject::disconnect(c);
    const CpuUse after = cpuUse();
    const double n = std::max<double>(1, double(frames.size()));
    std::sort(frames.begin(), frames.end());
    return {frames.empty() ? 0 : frames[frames.size() / 2], (after.raster - before.raster) / n,
            (after.main - before.main) / n};
}

}  // namespace quillarene::bench
