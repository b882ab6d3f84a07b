#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QSGTextureProvider>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector4D>

#include "core/catalogue/art_slides.h"

namespace quillarene {

// A picture's chain of addresses, tried one after the other: the source of the address being
// tried (through the agent's image provider, from the art library's cached copy when it has
// one) and the step to the next when loading fails. A new list whose entries differ starts
// again at its first address.
//
// A shaped chain asks for its pictures already cut to their box (see PictureShape): its source
// stays empty while it has no shape, and it settles its source once the bindings of a change
// have all run, so a card being filled asks for one picture, not one per property.
class GamePicState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(quillarene::ArtSlideSource* artLibrary READ artLibrary WRITE setArtLibrary NOTIFY
                   sourceChanged)
    Q_PROPERTY(QStringList urls READ urls WRITE setUrls NOTIFY sourceChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY sourceChanged)
    Q_PROPERTY(int index READ index NOTIFY sourceChanged)
    Q_PROPERTY(bool shaped READ shaped WRITE setShaped NOTIFY sourceChanged)
    Q_PROPERTY(QString shape READ shape WRITE setShape NOTIFY sourceChanged)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    // Every address failed (or there is none): the fallback stays.
    Q_PROPERTY(bool exhausted READ exhausted NOTIFY sourceChanged)
public:
    explicit GamePicState(QObject* parent = nullptr);

    ArtSlideSource* artLibrary() const { return library_; }
    void setArtLibrary(ArtSlideSource* library);
    const QStringList& urls() const { return urls_; }
    void setUrls(const QStringList& urls);
    int decodeWidth() const { return width_; }
    void setDecodeWidth(int width);
    int index() const { return index_; }
    QString source() const { return source_; }
    bool exhausted() const { return index_ >= urls_.size(); }
    bool shaped() const { return shaped_; }
    void setShaped(bool on);
    const QString& shape() const { return shape_; }
    void setShape(const QString& shape);

    void classBegin() override {}
    void componentComplete() override;

    // The shape text for a box of width x height item pixels at dpr; empty for an empty box.
    Q_INVOKABLE QString shapeFor(double width, double height, double dpr, double radius,
                                 double shadeHeight, double shadeAlpha, double borderWidth,
                                 const QColor& border, bool top) const;

    // The picture of `source` did not load: after the current frame the next address is
    // tried. An answer for a source no longer current changes nothing.
    Q_INVOKABLE void failed(const QString& source);
    // True when the picture came soon enough after its source was set to show at once
    // rather than fading in.
    Q_INVOKABLE bool arrivedAtOnce() const;
    // The part of a picture (in texture coordinates: x, y, width, height) that covers the box;
    // `top` keeps the top edge, else the picture is centred.
    Q_INVOKABLE QVector4D coverCrop(double pictureWidth, double pictureHeight, double boxWidth,
                                    double boxHeight, bool top) const;

signals:
    void sourceChanged();

private:
    void update();
    void settle();

    QPointer<ArtSlideSource> library_;
    QStringList urls_;
    int width_ = 380;
    int index_ = 0;
    QString source_;
    QElapsedTimer since_;
    bool shaped_ = false;
    QString shape_;
    bool complete_ = false;
    bool settling_ = false;
};

// Draws the texture of another item (an Image holding a shaped picture, see PictureShape) as
// it is, one texel a pixel over this item's box. A texture marked opaque outside its corners
// is drawn in two parts: all but the corner squares without blending (the scene graph batches
// those of many cards and draws nothing beneath them), the corners blended. Not smooth, the
// texels are taken as they are, unfiltered: for a picture shown at its own size.
class ShapedPicture : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    // The picture's corner radius in item pixels, as it was shaped.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit ShapedPicture(QQuickItem* parent = nullptr);

    QQuickItem* source() const { return source_; }
    void setSource(QQuickItem* source);
    double radius() const { return radius_; }
    void setRadius(double radius);

    // Whether the last frame drew the inner part without blending.
    bool drewOpaque() const { return drewOpaque_; }

signals:
    void sourceChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QPointer<QQuickItem> source_;
    double radius_ = 0;
    QPointer<QSGTextureProvider> watched_;
    bool drewOpaque_ = false;
};

}  // namespace quillarene
