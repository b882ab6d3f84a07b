/*
 * Draws line icons by name and the three dots of a loading indicator. An icon's name first decides
 * its source: the names listed here are drawn by hand in 24-unit coordinates, which the painter's
 * transform scales to the box, and the rest go to the icon font. The dots get their height and
 * opacity from one lift value per dot, computed from phase. Both items keep plain properties whose
 * setters share a single changed signal and ask for a repaint.
 */
#include "ui/controls/glyph.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/style/icons.h"
#include "ui/style/motion.h"

namespace quillarene {

namespace {

// Fills with the colour of the current pen, so dots match the strokes around them. The colour is
// read before the pen is switched off, and the restore gives the caller its pen back for further
// lines.
void dot(QPainter* p, double x, double y, double r) {
    const QColor c = p->pen().color();
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(c);
    p->drawEllipse(QPointF(x, y), r, r);
    p->restore();
}

void circle(QPainter* p) { p->drawEllipse(QPointF(12, 12), 9, 9); }

}  // namespace

// This list decides what paintGlyph draws itself. A new icon needs both an entry here and a branch
// there: without the entry its branch is not reached, without the branch it draws nothing.
QStringList Glyph::names() {
    return {QStringLiteral("lock"),  QStringLiteral("sms"),    QStringLiteral("qr"),
            QStringLiteral("eye"),   QStringLiteral("eyeOff"), QStringLiteral("success"),
            QStringLiteral("error"), QStringLiteral("info"),   QStringLiteral("person"),
            QStringLiteral("phone"), QStringLiteral("close")};
}

void Glyph::paintGlyph(QPainter* p, const QString& name, const QColor& color, const QRectF& box) {
    // Also keeps the scale below from becoming zero.
    if (box.isEmpty()) return;
    const double side = std::min(box.width(), box.height());
    // Screens name icons the kit does not draw itself; those come from the icon font.
    if (!names().contains(name)) return paintIcon(p, name, color, box, side);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Centres a square in the box: a 40 by 24 box gives side 24 and a shift of 8 to the right.
    // After the scale, all coordinates are grid units from 0 to 24.
    p->translate(box.center().x() - side / 2, box.center().y() - side / 2);
    p->scale(side / 24, side / 24);
    // The width is in grid units as well, so strokes grow with the icon: 2 wide at side 24, 4 wide
    // at side 48.
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);

    if (name == QLatin1String("lock")) {
        p->drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2.5, 2.5);
        QPainterPath shackle;
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7.5);
        // The arc starts at 180 degrees, which is (8, 7.5) where the line ended, and the negative
        // sweep takes it clockwise over the top to (16, 7.5).
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
        p->drawPath(shackle);
        dot(p, 12, 15.75, 1.4);
    } else if (name == QLatin1String("sms")) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        QPainterPath tail;
        tail.moveTo(7, 16);
        tail.lineTo(7, 21);
        tail.lineTo(12, 16);
        tail.closeSubpath();
        // Uniting the shapes removes the edges where they overlap, leaving one outline. The tail
        // starts at y = 16, inside the bubble that ends at 17, so that they do overlap.
        p->drawPath(bubble.united(tail).simplified());
        for (double x : {8.0, 12.0, 16.0}) dot(p, x, 10.5, 1.25);
    } else if (name == QLatin1String("qr")) {
        for (QPointF at : {QPointF(3.5, 3.5), QPointF(13.5, 3.5), QPointF(3.5, 13.5)}) {
            // The 2.5 square is centred in its 7-unit frame: (7 - 2.5) / 2 = 2.25.
            p->drawRoundedRect(QRectF(at, QSizeF(7, 7)), 1.5, 1.5);
            p->fillRect(QRectF(at + QPointF(2.25, 2.25), QSizeF(2.5, 2.5)), color);
        }
        // Five small squares fill the fourth corner over the same 7 units as a frame, from 13.5 to
        // 18 + 2.5 = 20.5.
        for (QPointF at : {QPointF(13.5, 13.5), QPointF(18, 13.5), QPointF(15.75, 15.75),
                           QPointF(13.5, 18), QPointF(18, 18)})
            p->fillRect(QRectF(at, QSizeF(2.5, 2.5)), color);
    } else if (name == QLatin1String("eye") || name == QLatin1String("eyeOff")) {
        QPainterPath eye;
        eye.moveTo(2, 12);
        // A quadratic curve rises only halfway to its control point, so the lid peaks at y = 7.25
        // and not 2.5. That leaves room for the iris, whose top is at 8.8.
        eye.quadTo(12, 2.5, 22, 12);
        eye.quadTo(12, 21.5, 2, 12);
        p->drawPath(eye);
        p->drawEllipse(QPointF(12, 12), 3.2, 3.2);
        if (name == QLatin1String("eyeOff")) p->drawLine(QPointF(4, 4), QPointF(20, 20));
    } else if (name == QLatin1String("success")) {
        circle(p);
        QPainterPath check;
        check.moveTo(7.8, 12.3);
        check.lineTo(10.8, 15.2);
        check.lineTo(16.4, 9.2);
        p->drawPath(check);
    } else if (name == QLatin1String("error")) {
        circle(p);
        p->drawLine(QPointF(12, 7.5), QPointF(12, 12.8));
        dot(p, 12, 16.3, 1.3);
    } else if (name == QLatin1String("info")) {
        circle(p);
        dot(p, 12, 7.9, 1.3);
        p->drawLine(QPointF(12, 11.2), QPointF(12, 16.4));
    } else if (name == QLatin1String("person")) {
        p->drawEllipse(QPointF(12, 8), 3.8, 3.8);
        QPainterPath body;
        body.moveTo(4.5, 20.5);
        // The control points pull the shoulders up to about y = 15.8, below the head, which ends
        // at 11.8.
        body.cubicTo(4.5, 14.2, 19.5, 14.2, 19.5, 20.5);
        p->drawPath(body);
    } else if (name == QLatin1String("phone")) {
        p->drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2.5, 2.5);
        p->drawLine(QPointF(10.5, 18.2), QPointF(13.5, 18.2));
    } else if (name == QLatin1String("close")) {
        p->drawLine(QPointF(6, 6), QPointF(18, 18));
        p->drawLine(QPointF(18, 6), QPointF(6, 18));
    }
    p->restore();
}

Glyph::Glyph(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void Glyph::paint(QPainter* painter) {
    const QRectF box(0, 0, width(), height());
    paintGlyph(painter, name_, color_, box);
}

void Glyph::setName(const QString& n) {
    if (n == name_) return;
    name_ = n;
    emit changed();
    update();
}

void Glyph::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    emit changed();
    update();
}

LoadingDots::LoadingDots(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Gives 3 * 16 = 48 by 9 + 12 = 21. The lift is reserved both above and below, because the
    // dots rest on the centre line.
    setImplicitSize(3 * (kDot + 2 * kGap), kDot + 2 * kLift);
}

void LoadingDots::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const double cell = kDot + 2 * kGap;
    // Centres the three cells in whatever width the item gets: at width 100 they start at 26 and
    // the dots stand at 34, 50 and 66.
    const double left = (width() - 3 * cell) / 2;
    const double rest = height() / 2;  // resting dots sit on the centre line
    for (int i = 0; i < 3; ++i) {
        // One value drives both effects: at 0 the dot rests at alpha 0.55, at 1 it is kLift higher
        // and opaque. The alpha set here replaces the one color_ carries.
        const double c = dotLift(phase_, i);
        QColor color = color_;
        color.setAlphaF(float(0.55 + 0.45 * c));
        painter->setBrush(color);
        painter->drawEllipse(QPointF(left + i * cell + cell / 2, rest - kLift * c), kDot / 2,
                             kDot / 2);
    }
}

void LoadingDots::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    emit changed();
    update();
}

void LoadingDots::setPhase(double v) {
    if (v == phase_) return;
    phase_ = v;
    emit changed();
    update();
}

}  // namespace quillarene
