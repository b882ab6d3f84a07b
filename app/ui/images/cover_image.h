#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <memory>

#include "ui/images/bounded_decode.h"
#include "ui/scenes/backdrop_overlay.h"

class QNetworkAccessManager;

namespace quillarene {

class ImageFetch;

// A picture that covers its whole box (scaled to fill, cropped, centred), decoded off the UI
// thread to fit within the mode's bound (1920, 1280 in lite mode). It is gapless: while a new
// source loads, the previous picture stays. A failure clears the picture and sets status Error,
// so the user of the item can show something else.
class CoverImage : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY pictureChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY pictureChanged)
    // Drawn under a backdrop's overlay: the picture applies it to its own pixels.
    Q_PROPERTY(
        quillarene::BackdropOverlay* overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit CoverImage(QQuickItem* parent = nullptr);
    ~CoverImage() override;

    QUrl source() const { return source_; }
    void setSource(const QUrl& url);
    Status status() const { return status_; }
    QString error() const { return error_; }
    QSize decodedSize() const { return picture_.isNull() ? QSize() : picture_.size(); }
    QSize sourceSize() const { return sourceSize_; }
    BackdropOverlay* overlay() const { return overlay_; }
    void setOverlay(BackdropOverlay* overlay);

    // The part of a picture of `picture` size that covers a box of `box` size.
    static QRectF coverRect(QSizeF picture, QSizeF box);

signals:
    void sourceChanged();
    void statusChanged();
    void pictureChanged();
    void overlayChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void componentComplete() override;

private:
    void load();
    void onDone(const DecodedImage& result);
    void setStatus(Status status, const QString& error = {});
    QNetworkAccessManager* network();

    QUrl source_;
    Status status_ = Null;
    QString error_;
    QImage picture_;
    QSize sourceSize_;
    bool textureDirty_ = false;
    bool tonedNode_ = false;
    QPointer<BackdropOverlay> overlay_;
    QList<QMetaObject::Connection> overlayWatch_;
    std::unique_ptr<ImageFetch> fetch_;
    std::unique_ptr<QNetworkAccessManager> ownNetwork_;
};

}  // namespace quillarene
