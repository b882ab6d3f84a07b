/*
 * Looks up a cover by address and paints cover bytes. In the loader, a new cache or address leads
 * to refresh, which publishes what the cache holds or asks it to load, and setInfo tells QML. In
 * the picture, new bytes or a new width lead to decode, which keeps a scaled image; paint draws
 * from that image, so a change of shape needs a repaint but no decoding.
 */
#include "features/music_views/music_cover.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quillarene {

MusicCoverLoader::MusicCoverLoader(QObject* parent) : QObject(parent) {}

void MusicCoverLoader::setCache(CoverCache* cache) {
    if (cache_ == cache) return;
    cache_ = cache;
    emit cacheChanged();
    refresh();
}

void MusicCoverLoader::setUrl(const QString& url) {
    if (url_ == url) return;
    url_ = url;
    emit urlChanged();
    refresh();
}

void MusicCoverLoader::setInfo(const std::optional<CoverInfo>& info) {
    // Two empty values count as the same; the bytes and accent are compared when both are set, so
    // neither is read while empty.
    const bool same = info.has_value() == info_.has_value() &&
                      (!info || (info->bytes == info_->bytes && info->accent == info_->accent));
    info_ = info;
    if (!same) emit infoChanged();
}

void MusicCoverLoader::refresh() {
    // Each refresh makes earlier requests stale, even one that just clears the cover. Going from
    // address A to B and back to A gives 1, 2, 3: answer 1 matches the address but is still
    // dropped.
    const quint64 asked = ++asked_;
    if (!cache_ || url_.isEmpty()) {
        setInfo(std::nullopt);
        return;
    }
    // A miss clears the former cover at once, so it does not stand under the new address while the
    // load runs.
    setInfo(cache_->peek(url_));
    if (info_) return;
    const QString url = url_;
    cache_->get(url, this, [this, asked, url](const CoverCache::Answer& answer) {
        if (asked != asked_ || url != url_) return;
        setInfo(answer);
    });
}

MusicCoverPicture::MusicCoverPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void MusicCoverPicture::setBytes(const QByteArray& bytes) {
    if (bytes_ == bytes) return;
    bytes_ = bytes;
    emit bytesChanged();
    decode();
}

void MusicCoverPicture::setCircular(bool on) {
    if (circular_ == on) return;
    circular_ = on;
    emit shapeChanged();
    update();
}

void MusicCoverPicture::setRadius(double r) {
    if (radius_ == r) return;
    radius_ = r;
    emit shapeChanged();
    update();
}

void MusicCoverPicture::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    // A change of height alone decodes nothing, as the decoded size follows from the width.
    if (int(std::lround(2 * now.width())) != decodedFor_) decode();
}

void MusicCoverPicture::decode() {
    const int width = int(std::lround(2 * this->width()));
    decodedFor_ = width;
    if (bytes_.isEmpty() || width <= 0) {
        // Nothing to draw yet; the last picture stays until new bytes decode.
        if (bytes_.isEmpty() && !picture_.isNull()) {
            // Empty bytes drop the picture, while a width of zero with bytes present keeps it.
            picture_ = QImage();
            emit pictureChanged();
        }
        update();
        return;
    }
    QBuffer buffer;
    buffer.setData(bytes_);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 0) {
        // An item 100 wide asks for 200, so a 600 by 400 cover decodes to 200 by 133. The floor of
        // 1 keeps a very flat picture from rounding to no height.
        const int h = std::max(1, int(std::lround(double(width) * full.height() / full.width())));
        reader.setScaledSize(QSize(width, h));
    }
    const QImage image = reader.read();
    const bool failed = image.isNull();
    if (!failed)
        picture_ = image;
    else
        picture_ = QImage();
    if (failed != failed_) failed_ = failed;
    // Sent on failure too, since failed and decodedSize both notify through it.
    emit pictureChanged();
    update();
}

void MusicCoverPicture::paint(QPainter* painter) {
    if (picture_.isNull()) return;
    const QRectF box(0, 0, width(), height());
    QPainterPath clip;
    if (circular_)
        clip.addEllipse(box);
    else
        clip.addRoundedRect(box, radius_, radius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(clip);
    // Cover fit: the centred part of the picture with the box's shape.
    const QSizeF p = picture_.size();
    // The larger ratio leaves no gap. A 200 by 133 picture in a 100 by 100 box gives about 0.75,
    // so the middle 133 by 133 is drawn, starting at x 33.5.
    const double scale = std::max(box.width() / p.width(), box.height() / p.height());
    const QSizeF part(box.width() / scale, box.height() / scale);
    const QRectF source((p.width() - part.width()) / 2, (p.height() - part.height()) / 2,
                        part.width(), part.height());
    painter->drawImage(box, picture_, source);
}

}  // namespace quillarene
