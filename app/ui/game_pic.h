#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector4D>

#include "core/art_slides.h"

namespace quillarene {

// A picture's chain of addresses, tried one after the other: the source of the address being
// tried (through the agent's image provider, from the art library's cached copy when it has
// one) and the step to the next when loading fails. A new list whose entries differ starts
// again at its first address.
class GamePicState : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillarene::ArtSlideSource* artLibrary READ artLibrary WRITE setArtLibrary NOTIFY
                   sourceChanged)
    Q_PROPERTY(QStringList urls READ urls WRITE setUrls NOTIFY sourceChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY sourceChanged)
    Q_PROPERTY(int index READ index NOTIFY sourceChanged)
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

    QPointer<ArtSlideSource> library_;
    QStringList urls_;
    int width_ = 380;
    int index_ = 0;
    QString source_;
    QElapsedTimer since_;
};

}  // namespace quillarene
