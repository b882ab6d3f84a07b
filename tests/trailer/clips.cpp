#include "clips.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace quillarene::test {
namespace {

QString hex(const QColor& colour) { return QStringLiteral("0x") + colour.name().mid(1); }

bool ffmpeg(const QStringList& args, QString* error) {
    QProcess process;
    process.start(QStringLiteral(QUILLARENE_FFMPEG),
                  QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"),
                              QStringLiteral("-loglevel"), QStringLiteral("error")} +
                      args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        *error = QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    return true;
}

Clips make() {
    static QTemporaryDir dir;
    Clips clips;
    clips.folder = dir.path();
    const QString size = QStringLiteral("320x180");
    const auto colour = [&](const QColor& c, int rate) {
        return QStringLiteral("color=c=%1:s=%2:r=%3:d=12").arg(hex(c), size).arg(rate);
    };
    const QString tone = QStringLiteral("sine=f=440:d=12");
    const QString L = QStringLiteral("-f");
    clips.ok = ffmpeg({L,           "lavfi",     "-i",         colour(Clips::mp4Colour(), 25),
                       L,           "lavfi",     "-i",         tone,
                       "-c:v",      "libx264",   "-preset",    "ultrafast",
                       "-pix_fmt",  "yuv420p",   "-c:a",       "aac",
                       "-shortest", "-movflags", "+faststart", clips.path(Clips::kMp4)},
                      &clips.error) &&
               ffmpeg({L, "lavfi", "-i", colour(Clips::webmColour(), 5), "-c:v", "libvpx",
                       "-deadline", "realtime", "-b:v", "300k", clips.path(Clips::kWebm)},
                      &clips.error) &&
               ffmpeg({L, "lavfi", "-i", tone, "-c:a", "aac", "-movflags", "+faststart",
                       clips.path(Clips::kAudioOnly)},
                      &clips.error);
    QImage poster(640, 360, QImage::Format_RGB32);
    poster.fill(Clips::posterColour());
    {
        QPainter painter(&poster);
        painter.fillRect(QRect(0, 0, 640, 60), QColor(0x20, 0x20, 0x30));
    }
    clips.ok = clips.ok && poster.save(clips.path(Clips::kPoster));
    return clips;
}

}  // namespace

const Clips& Clips::get() {
    static const Clips clips = make();
    return clips;
}

}  // namespace quillarene::test
