#pragma once

#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <optional>

#include "music/cover_cache.h"

namespace quillarene {

// A cover's bytes and accent for one address: what the cache knows at once, then the answer
// of its one load. A late answer for an address no longer shown is dropped.
class MusicCoverLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillarene::CoverCache* cache READ cache WRITE setCache NOTIFY cacheChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY infoChanged)
    Q_PROPERTY(QByteArray bytes READ bytes NOTIFY infoChanged)
    // Invalid while no cover is known.
    Q_PROPERTY(QColor accent READ accent NOTIFY infoChanged)
public:
    explicit MusicCoverLoader(QObject* parent = nullptr);

    CoverCache* cache() const { return cache_; }
    void setCache(CoverCache* cache);
    QString url() const { return url_; }
    void setUrl(const QString& url);
    bool ready() const { return info_.has_value(); }
    QByteArray bytes() const { return info_ ? info_->bytes : QByteArray(); }
    QColor accent() const { return info_ ? info_->accent : QColor(); }

signals:
    void cacheChanged();
    void urlChanged();
    void infoChanged();

private:
    void refresh();
    void setInfo(const std::optional<CoverInfo>& info);

    QPointer<CoverCache> cache_;
    QString url_;
    std::optional<CoverInfo> info_;
    quint64 asked_ = 0;
};

// Cover bytes drawn to fill a square, decoded at twice the drawn width, clipped to a circle
// or a rounded square. Bytes the decoder rejects set failed, so the view shows its tile.
class MusicCoverPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY bytesChanged)
    Q_PROPERTY(bool circular READ circular WRITE setCircular NOTIFY shapeChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY pictureChanged)
    Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY pictureChanged)
public:
    explicit MusicCoverPicture(QQuickItem* parent = nullptr);

    QByteArray bytes() const { return bytes_; }
    void setBytes(const QByteArray& bytes);
    bool circular() const { return circular_; }
    void setCircular(bool on);
    double radius() const { return radius_; }
    void setRadius(double r);
    bool failed() const { return failed_; }
    QSize decodedSize() const { return picture_.size(); }

    void paint(QPainter* painter) override;

signals:
    void bytesChanged();
    void shapeChanged();
    void pictureChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void decode();

    QByteArray bytes_;
    bool circular_ = false;
    double radius_ = 0;
    bool failed_ = false;
    QImage picture_;
    int decodedFor_ = 0;
};

}  // namespace quillarene
