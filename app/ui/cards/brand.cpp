#include "ui/cards/brand.h"

#include <QDate>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QRadialGradient>
#include <cmath>

#include "ui/style/build_info.h"
#include "ui/style/ui_texts.h"
#include "ui/text/text_format.h"

namespace quillarene {

void paintAgentIcon(QPainter& p, int side) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // All the drawing below is laid out in a 512-unit square and scaled to side: at side 64 a unit
    // is an eighth of a pixel. save() and restore() keep the scale out of the caller's painter.
    p.scale(side / 512.0, side / 512.0);
    QRadialGradient bg(QPointF(150, 120), 560);
    bg.setColorAt(0, QColor(0xFFA855F7));
    bg.setColorAt(0.45, QColor(0xFF7C3AED));
    bg.setColorAt(1, QColor(0xFF1E0B3D));
    p.fillRect(QRectF(0, 0, 512, 512), bg);

    // A soft cyan light at the bottom right.
    QRadialGradient light(QPointF(430, 440), 260);
    light.setColorAt(0, QColor(34, 211, 238, 110));
    light.setColorAt(1, QColor(34, 211, 238, 0));
    p.fillRect(QRectF(0, 0, 512, 512), light);

    // The mark: an open ring with a tail, a "Q" drawn as one stroke.
    QPen pen(Qt::white, 54, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(256 - 128, 246 - 128, 256, 256);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // stroke starts 20 degrees below that point and sweeps 300 degrees clockwise, which leaves a
    // 60-degree gap on the right.
    p.drawArc(ring, -20 * 16, -300 * 16);
    p.drawLine(QPointF(318, 310), QPointF(392, 386));

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF22D3EE));
    p.drawEllipse(QPointF(400, 118), 26, 26);
    p.restore();
}

void paintHubIcon(QPainter& p, int side) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 512.0, side / 512.0);
    QLinearGradient bg(QPointF(512, 0), QPointF(0, 512));
    bg.setColorAt(0, QColor(0xFF3B1A78));
    bg.setColorAt(1, QColor(0xFF140A24));
    p.fillRect(QRectF(0, 0, 512, 512), bg);

    const QPointF centre(256, 256);
    constexpr int spokes = 6;
    p.setPen(QPen(QColor(245, 240, 255, 150), 14, Qt::SolidLine, Qt::RoundCap));
    QList<QPointF> ends;
    for (int i = 0; i < spokes; ++i) {
        // The -90 points the first spoke upwards, since y grows downwards: i = 0 ends at (256,
        // 96), and the rest follow clockwise.
        const double a = (i * 60.0 - 90) * 3.14159265358979 / 180;
        const QPointF end = centre + QPointF(std::cos(a), std::sin(a)) * 160;
        ends.append(end);
        p.drawLine(centre, end);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFFF5F0FF));
    for (const QPointF& end : ends) p.drawEllipse(end, 30, 30);
    QLinearGradient core(QPointF(326, 186), QPointF(186, 326));
    core.setColorAt(0, QColor(0xFFB36BFF));
    core.setColorAt(1, QColor(0xFF7C3AED));
    p.setBrush(core);
    p.setPen(QPen(Qt::white, 12));
    p.drawEllipse(centre, 76, 76);
    p.restore();
}

QImage brandImage(const QString& name, int side) {
    const bool hub = name.startsWith(QLatin1String("hub-icon"));
    // Only the prefix counts, so the "512" in a name does not set the size; an unknown name gives
    // a null image.
    if (!hub && !name.startsWith(QLatin1String("agent-icon"))) return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (hub)
        paintHubIcon(p, side);
    else
        paintAgentIcon(p, side);
    p.end();
    return image;
}

QImage BrandImageProvider::requestImage(const QString& id, QSize* size, const QSize& requested) {
    int side = std::max(requested.width(), requested.height());
    // Without a sourceSize in QML no positive size arrives, hence the default. A request for 48 x
    // 20 gives a 48 x 48 image.
    if (side <= 0) side = 512;
    const QImage image = brandImage(id, side);
    if (size) *size = image.size();
    return image;
}

QString initialOf(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("G");
    // A character outside the basic plane takes two UTF-16 units; cutting after the first would
    // leave half a character.
    const qsizetype n = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(n);
}

void Brand::install(QQmlEngine& engine) {
    // A second call on the same engine finds the provider and adds nothing. The engine owns the
    // provider it is given.
    if (!engine.imageProvider(QString::fromLatin1(kProvider)))
        engine.addImageProvider(QString::fromLatin1(kProvider), new BrandImageProvider);
}

QString Brand::buildStamp() const { return buildStampText(); }

QString Brand::withMaker() const { return texts::withMaker; }

QString buildStampText(const QString& version, int buildNumber, const QString& releaseDate) {
    const QDate released = QDate::fromString(releaseDate, Qt::ISODate);
    const QString copyright = QString(QChar(0x00A9)) + QLatin1Char(' ');
    QStringList items;
    if (released.isValid())
        items << copyright + faDigits(jalaliOf(released).year) + QLatin1Char(' ') +
                     texts::makerName;
    else
        items << copyright + texts::makerName;
    QString v = faDigits(version);
    // Every dot becomes the Arabic decimal separator, so "1.4.2" gets two of them.
    v.replace(QLatin1Char('.'), QChar(0x066B));
    items << texts::stampVersion + v;
    items << texts::stampBuild + faDigits(buildNumber);
    if (released.isValid()) items << texts::stampRelease + jalaliDateText(released);
    return items.join(QStringLiteral("  \u00B7  "));
}

}  // namespace quillarene
