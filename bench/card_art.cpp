#include "card_art.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <memory>
#include <vector>

#include "support/fake_cloud.h"

namespace quillarene::bench {

QByteArray artJpeg(int i) {
    QImage image(920, 430, QImage::Format_RGB32);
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
        const double ms = sched.readAll().split(' ').value(0).toDouble() / 1e6;
        if (tid == self)
            use.main += ms;
        else if (comm.readAll().startsWith("llvmpipe"))
            use.raster += ms;
    }
    return use;
}

}  // namespace quillarene::bench
