#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace quillarene {

// Full-screen pictures are decoded to fit within a square of this side: a wallpaper of any size
// costs at most one screen's worth of memory.
inline constexpr int kFullImageBound = 1920;
inline constexpr int kLiteImageBound = 1280;
// Bodies larger than this are refused before decoding.
inline constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;

// The bound for the current mode (lite or full).
int imageBound();

struct DecodedImage {
    QImage image;
    QSize sourceSize;  // as the header gives it
    QString error;     // empty when the picture was decoded

    bool ok() const { return error.isEmpty() && !image.isNull(); }
};

// The size that fits `source` within bound x bound, keeping its proportions; never larger than
// the source.
QSize boundedSize(QSize source, int bound);

// Decodes a picture so that it fits within bound x bound. The size is read from the header
// first; a larger picture is decoded straight at the smaller size when its format can do that
// (JPEG). Other formats are decoded whole only up to the full bound and shrunk afterwards;
// beyond it they are refused, so a huge picture is never decoded whole. Safe on any thread.
DecodedImage decodeWithin(QIODevice& device, int bound);
DecodedImage decodeFileWithin(const QString& path, int bound);

// Decodes a picture at the given width (its height in proportion), never wider than the
// source. The reader scales while it decodes; a source of more than kMaxDecodePixels is
// refused before any pixel is decoded.
inline constexpr qint64 kMaxDecodePixels = 40'000'000;
DecodedImage decodeAtWidth(QIODevice& device, int width);
DecodedImage decodeFileAtWidth(const QString& path, int width);

}  // namespace quillarene
