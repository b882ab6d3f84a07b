#include "clips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <cstdio>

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

// This process's own part file: test programs that run side by side may make one clip at once.
QString partOf(const QString& target) {
    return target + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
}

// Takes the target's name in one step, over whatever another process put there first.
bool replaceWith(const QString& part, const QString& target) {
    return std::rename(QFile::encodeName(part).constData(),
                       QFile::encodeName(target).constData()) == 0;
}

// Made once into a part file that then takes the clip's name, so a run that stops half-way
// leaves no broken clip for the next.
bool makeOnce(const Clips& clips, const char* name, const char* format, QStringList args,
              QString* error) {
    const QString target = clips.path(name);
    if (QFileInfo::exists(target)) return true;
    const QString part = partOf(target);
    args << QStringLiteral("-f") << QString::fromLatin1(format) << part;
    if (!ffmpeg(args, error)) return false;
    return replaceWith(part, target);
}

Clips make() {
    Clips clips;
    clips.folder = QStringLiteral(QUILLARENE_CLIPS_DIR);
    QDir().mkpath(clips.folder);
    const QString size = QStringLiteral("320x180");
    const auto colour = [&](const QColor& c, int rate) {
        return QStringLiteral("color=c=%1:s=%2:r=%3:d=12").arg(hex(c), size).arg(rate);
    };
    const QString tone = QStringLiteral("sine=f=440:d=12");
    const QString L = QStringLiteral("-f");
    clips.ok =
        makeOnce(clips, Clips::kMp4, "mp4",
                 {L, "lavfi", "-i", colour(Clips::mp4Colour(), 25), L, "lavfi", "-i", tone, "-c:v",
                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                  "-shortest", "-movflags", "+faststart"},
                 &clips.error) &&
        makeOnce(clips, Clips::kWebm, "webm",
                 {L, "lavfi", "-i", colour(Clips::webmColour(), 5), "-c:v", "libvpx", "-deadline",
                  "realtime", "-cpu-used", "8", "-b:v", "300k"},
                 &clips.error) &&
        makeOnce(clips, Clips::kAudioOnly, "mp4",
                 {L, "lavfi", "-i", tone, "-c:a", "aac", "-movflags", "+faststart"}, &clips.error);
    QImage poster(640, 360, QImage::Format_RGB32);
    poster.fill(Clips::posterColour());
    {
        QPainter painter(&poster);
        painter.fillRect(QRect(0, 0, 640, 60), QColor(0x20, 0x20, 0x30));
    }
    const QString posterPart = partOf(clips.path(Clips::kPoster));
    clips.ok = clips.ok && poster.save(posterPart, "PNG") &&
               replaceWith(posterPart, clips.path(Clips::kPoster));
    return clips;
}

}  // namespace

const Clips& Clips::get() {
    static const Clips clips = make();
    return clips;
}

}  // namespace quillarene::test
