#pragma once

#include <QColor>
#include <QString>

namespace quillarene::test {

// Media clips that ffmpeg makes once per test run, in a folder that lives as long as the
// process: a solid-colour H.264 mp4, a solid-colour VP8 webm of another colour, an
// audio-only mp4 and a poster picture.
struct Clips {
    QString folder;
    bool ok = false;
    QString error;

    static constexpr const char* kMp4 = "colour.mp4";
    static constexpr const char* kWebm = "green.webm";
    static constexpr const char* kAudioOnly = "voice.mp4";
    static constexpr const char* kPoster = "poster.png";
    static QColor mp4Colour() { return QColor(0x2f, 0x7f, 0xd0); }
    static QColor webmColour() { return QColor(0x30, 0xc0, 0x50); }
    static QColor posterColour() { return QColor(0xc0, 0x60, 0x30); }

    QString path(const char* name) const { return folder + QLatin1Char('/') + QLatin1String(name); }

    static const Clips& get();
};

}  // namespace quillarene::test
