#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace quillarene::test {

// A 120 px track cover as PNG: a diagonal gradient with a disc in the middle, so its accent
// colour is plain to see.
inline QByteArray coverPng(QColor from, QColor to, QColor disc, qreal radius) {
    QImage image(120, 120, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 120, 120);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.setBrush(disc);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(60, 60), radius, radius);
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return bytes;
}

}  // namespace quillarene::test
