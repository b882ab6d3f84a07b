#include "ui/cover_image.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>

#include "ui/image_fetch.h"

namespace quillarene {

CoverImage::CoverImage(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

CoverImage::~CoverImage() = default;

void CoverImage::setSource(const QUrl& url) {
    if (url == source_) return;
    source_ = url;
    emit sourceChanged();
    if (isComponentComplete()) load();
}

void CoverImage::componentComplete() {
    QQuickItem::componentComplete();
    load();
}

QRectF CoverImage::coverRect(QSizeF picture, QSizeF box) {
    if (picture.isEmpty() || box.isEmpty()) return {};
    const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF seen(box.width() / scale, box.height() / scale);
    return {QPointF((picture.width() - seen.width()) / 2, (picture.height() - seen.height()) / 2),
            seen};
}

QNetworkAccessManager* CoverImage::network() {
    if (QQmlEngine* engine = qmlEngine(this)) return engine->networkAccessManager();
    if (!ownNetwork_) ownNetwork_ = std::make_unique<QNetworkAccessManager>();
    return ownNetwork_.get();
}

void CoverImage::load() {
    fetch_.reset();
    if (source_.isEmpty()) {
        picture_ = QImage();
        sourceSize_ = {};
        textureDirty_ = true;
        emit pictureChanged();
        setStatus(Null);
        update();
        return;
    }
    setStatus(Loading);
    fetch_ = std::make_unique<ImageFetch>(source_, imageBound(), network());
    connect(fetch_.get(), &ImageFetch::done, this, &CoverImage::onDone);
}

void CoverImage::onDone(const DecodedImage& result) {
    // The fetch is done with; it goes once this signal has returned.
    if (fetch_) fetch_.release()->deleteLater();
    picture_ = result.ok() ? result.image : QImage();
    sourceSize_ = result.sourceSize;
    textureDirty_ = true;
    emit pictureChanged();
    update();
    if (result.ok())
        setStatus(Ready);
    else
        setStatus(Error, result.error);
}

void CoverImage::setStatus(Status status, const QString& error) {
    if (status == status_ && error == error_) return;
    status_ = status;
    error_ = error;
    emit statusChanged();
}

void CoverImage::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) update();
}

QSGNode* CoverImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (picture_.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        textureDirty_ = true;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setFiltering(QSGTexture::Linear);
        node->setOwnsTexture(true);
        textureDirty_ = true;
    }
    if (textureDirty_) {
        node->setTexture(window()->createTextureFromImage(picture_));
        textureDirty_ = false;
    }
    node->setRect(boundingRect());
    node->setSourceRect(coverRect(picture_.size(), size()));
    return node;
}

}  // namespace quillarene
