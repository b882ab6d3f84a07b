/*
 * Decodes pictures from a device or file under limits on memory. Both ways read the size from the
 * header and refuse what is too big before any pixel is read, then let the reader scale where it
 * may, and check the size of the result again. decodeWithin() bounds both sides and is strict
 * about formats; decodeAtWidth() bounds the width and the source's pixel count. Failures come back
 * as a DecodedImage with an error text and no image, so callers test ok().
 */
#include "ui/images/bounded_decode.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "core/runtime/perf_mode.h"

namespace quillarene {
namespace {

// Formats whose reader decodes straight at a smaller size. Qt's PNG and GIF readers accept a
// scaled size too, but they decode the whole picture first and shrink it afterwards.
bool decodesScaled(const QByteArray& format) { return format == "jpeg" || format == "jpg"; }

DecodedImage failure(QSize source, const QString& why) { return {QImage(), source, why}; }

}  // namespace

int imageBound() { return AgentPerf::lite() ? kLiteImageBound : kFullImageBound; }

// Scales by the tighter side, with 1.0 in the minimum so that nothing grows: 3840x2160 within 1920
// gives 0.5 and 1920x1080. Rounding down keeps both sides within the bound, and a side that would
// vanish stays 1, as 4096x2 within 1024 gives 1024x1. An empty source or a bound of 0 gives an
// invalid size.
QSize boundedSize(QSize source, int bound) {
    if (source.isEmpty() || bound <= 0) return {};
    const double scale =
        std::min({1.0, double(bound) / source.width(), double(bound) / source.height()});
    if (scale >= 1.0) return source;
    return {std::max(1, int(std::floor(source.width() * scale))),
            std::max(1, int(std::floor(source.height() * scale)))};
}

DecodedImage decodeWithin(QIODevice& device, int bound) {
    // A sequential device cannot tell its whole size, so the limit is tested on the others alone.
    if (!device.isSequential() && device.size() > kMaxImageBytes)
        return failure({}, QStringLiteral("the picture is larger than 16 MiB"));
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    if (!reader.canRead() || source.isEmpty())
        return failure(source, QStringLiteral("not a picture: ") + reader.errorString());
    const QSize target = boundedSize(source, bound);
    // A reader that cannot decode at a smaller size may decode in full what is no larger than
    // the full bound, and the picture is shrunk afterwards; anything larger is refused.
    bool shrinkAfter = false;
    // Within 1280, a 1600x800 PNG is decoded whole and shrunk to 1280x640; a 3000x2000 one exceeds
    // 1920 and is refused, while a JPEG of that size is scaled by its reader.
    if (target != source) {
        if (decodesScaled(reader.format()) && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            reader.setScaledSize(target);
        } else if (boundedSize(source, kFullImageBound) == source) {
            shrinkAfter = true;
        } else {
            return failure(source, QStringLiteral("a %1x%2 %3 picture cannot be decoded at %4x%5")
                                       .arg(source.width())
                                       .arg(source.height())
                                       .arg(QString::fromLatin1(reader.format()))
                                       .arg(target.width())
                                       .arg(target.height()));
        }
    }
    QImage image;
    if (!reader.read(&image)) return failure(source, reader.errorString());
    if (shrinkAfter) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A header that lied about the size must not slip a larger picture through.
    if (image.width() > bound || image.height() > bound)
        return failure(source, QStringLiteral("the picture decoded larger than its header said"));
    return {std::move(image), source, {}};
}

DecodedImage decodeFileWithin(const QString& path, int bound) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(
            {}, QStringLiteral("cannot open ") + path + QStringLiteral(": ") + file.errorString());
    if (file.size() > kMaxImageBytes)
        return failure({}, QStringLiteral("the picture is larger than 16 MiB"));
    return decodeWithin(file, bound);
}

DecodedImage decodeAtWidth(QIODevice& device, int width) {
    if (!device.isSequential() && device.size() > kMaxImageBytes)
        return failure({}, QStringLiteral("the picture is larger than 16 MiB"));
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    if (!reader.canRead() || source.isEmpty())
        return failure(source, QStringLiteral("not a picture: ") + reader.errorString());
    // Multiplied in 64 bits, as 65000x65000 overflows an int. A source of 8000x5000 is exactly at
    // the limit and passes.
    if (qint64(source.width()) * source.height() > kMaxDecodePixels)
        return failure(source, QStringLiteral("a %1x%2 picture is too large to decode")
                                   .arg(source.width())
                                   .arg(source.height()));
    if (width > 0 && source.width() > width) {
        // 1000x750 at width 380 gives 285; 4000x2 would round to 0 and is held at 1.
        const int height =
            std::max(1, int(std::lround(double(source.height()) * width / source.width())));
        reader.setScaledSize(QSize(width, height));
    }
    QImage image;
    if (!reader.read(&image)) return failure(source, reader.errorString());
    // Tested on the pixels read and not on the header, so when a width is given, a picture that is
    // ok() is at most that wide.
    if (width > 0 && image.width() > width)
        return failure(source, QStringLiteral("the picture decoded wider than asked"));
    return {std::move(image), source, {}};
}

DecodedImage decodeFileAtWidth(const QString& path, int width) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(
            {}, QStringLiteral("cannot open ") + path + QStringLiteral(": ") + file.errorString());
    if (file.size() > kMaxImageBytes)
        return failure({}, QStringLiteral("the picture is larger than 16 MiB"));
    return decodeAtWidth(file, width);
}

}  // namespace quillarene
