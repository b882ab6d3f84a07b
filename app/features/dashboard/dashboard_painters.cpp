/*
 * Draws two QML items with QPainter: a smoothed area chart of a number history and an arc gauge.
 * When a setter finds a real change it emits changed and schedules a repaint through update();
 * paint then raises its counter and emits painted. The chart's paint feeds its stored state
 * through static helpers that keep none of their own: scaleTop picks the value at the top edge,
 * points turns values into pixels, and linePath bends a curve through them.
 */
#include "features/dashboard/dashboard_painters.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace quillarene {
namespace {

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

}  // namespace

AreaChartPainter::AreaChartPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void AreaChartPainter::setValues(const QList<double>& values) {
    const bool differs =
        values.size() != values_.size() ||
        (!values.isEmpty() && !values_.isEmpty() && values.last() != values_.last());
    // Stored even when no repaint is due, so the next comparison and the next paint work on the
    // latest list.
    values_ = values;
    if (!differs) return;
    emit changed();
    update();
}

void AreaChartPainter::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit changed();
    update();
}

void AreaChartPainter::setFixedTop(qreal top) {
    // Zero, negative and NaN all become nullopt, so going from 0 to -5 counts as no change and
    // emits nothing.
    const std::optional<double> next = top > 0 ? std::optional<double>(top) : std::nullopt;
    if (next == fixedTop_) return;
    fixedTop_ = next;
    emit changed();
    update();
}

void AreaChartPainter::setMinTop(qreal top) {
    if (top == minTop_) return;
    minTop_ = top;
    emit changed();
    update();
}

void AreaChartPainter::setCapacity(int capacity) {
    // At least 2, because points divides the width by capacity - 1.
    capacity = std::max(2, capacity);
    if (capacity == capacity_) return;
    capacity_ = capacity;
    emit changed();
    update();
}

// A fixed top wins even when values exceed it; points then cuts them off. Otherwise the largest
// value gets a quarter of headroom but never less than minTop: 40 and 80 with minTop 1 give 100.
double AreaChartPainter::scaleTop(const QList<double>& values, std::optional<double> fixedTop,
                                  double minTop) {
    if (fixedTop) return *fixedTop;
    double largest = 0;
    for (double v : values) largest = std::max(largest, v);
    return std::max(minTop, 1.25 * largest);
}

QList<QPointF> AreaChartPainter::points(const QList<double>& values, double width, double height,
                                        double top, int capacity) {
    QList<QPointF> out;
    const qsizetype n = values.size();
    if (n == 0 || top <= 0) return out;
    const double step = width / (capacity - 1);
    // The newest value sits at x = width and older ones step left. With width 590 and capacity 60
    // the step is 10, so three values land at 570, 580 and 590. More values than capacity start at
    // a negative x, off the left edge.
    const double firstX = width - step * double(n - 1);
    for (qsizetype i = 0; i < n; ++i) {
        const double v = std::clamp(values.at(i), 0.0, top);
        // Leaves 3 pixels free above and below: at height 106 a zero lands at 103, half of top at
        // 53 and top itself at 3.
        out.append({firstX + double(i) * step, height - (v / top) * (height - 6) - 3});
    }
    return out;
}

QPainterPath AreaChartPainter::linePath(const QList<QPointF>& p, double height) {
    QPainterPath path;
    if (p.isEmpty()) return path;
    const qsizetype n = p.size();
    // The end points stand in for the missing neighbours of the first and last segments.
    auto at = [&](qsizetype i) { return p.at(std::clamp<qsizetype>(i, 0, n - 1)); };
    path.moveTo(p.first());
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
        const QPointF c1(b.x() + (c.x() - a.x()) / 6,
                         std::clamp(b.y() + (c.y() - a.y()) / 6, 0.0, height));
        const QPointF c2(c.x() - (d.x() - b.x()) / 6,
                         std::clamp(c.y() - (d.y() - b.y()) / 6, 0.0, height));
        path.cubicTo(c1, c2, c);
    }
    return path;
}

void AreaChartPainter::paint(QPainter* painter) {
    ++paints_;
    const double w = width(), h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(withAlpha(Qt::white, .07), 1));
    for (int k = 1; k <= 3; ++k) painter->drawLine(QPointF(0, h * k / 4), QPointF(w, h * k / 4));
    if (!values_.isEmpty()) {
        const QList<QPointF> pts =
            points(values_, w, h, scaleTop(values_, fixedTop_, minTop_), capacity_);
        const QPainterPath line = linePath(pts, h);
        // A copy, because the outline closes along the bottom edge while the stroke must follow
        // only the open curve.
        QPainterPath area = line;
        area.lineTo(pts.last().x(), h);
        area.lineTo(pts.first().x(), h);
        area.closeSubpath();
        QLinearGradient fill(0, 0, 0, h);
        fill.setColorAt(0, withAlpha(color_, .45));
        fill.setColorAt(1, withAlpha(color_, .02));
        painter->fillPath(area, fill);
        // The wide faint stroke goes first, so the narrow solid one lies on top of its glow.
        painter->strokePath(
            line, QPen(withAlpha(color_, .25), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->strokePath(line, QPen(color_, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawEllipse(pts.last(), 4.2, 4.2);
        painter->setBrush(withAlpha(color_, .35));
        painter->drawEllipse(pts.last(), 8, 8);
    }
    emit painted();
}

ArcGaugePainter::ArcGaugePainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ArcGaugePainter::setValue(qreal value) {
    if (value == value_) return;
    // Kept as given; only paint clamps it to 0..1.
    value_ = value;
    emit changed();
    update();
}

void ArcGaugePainter::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit changed();
    update();
}

void ArcGaugePainter::paint(QPainter* painter) {
    ++paints_;
    painter->setRenderHint(QPainter::Antialiasing);
    // Leaves 8 pixels on each side, enough for the widest stroke of 15, which reaches 7.5 beyond
    // the box.
    const double side = std::min(width(), height()) - 16;
    if (side > 0) {
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        // Qt turns counter-clockwise on screen: 135° clockwise from +x is -135°, or 225°.
        auto arc = [&](double sweepDegrees, double stroke, const QColor& c) {
            QPainterPath path;
            path.arcMoveTo(box, 225);
            // A negative sweep runs clockwise: 270 ends at -45°, lower right, and 135 ends at 90°,
            // the top.
            path.arcTo(box, 225, -sweepDegrees);
            painter->strokePath(path, QPen(c, stroke, Qt::SolidLine, Qt::RoundCap));
        };
        arc(270, 9, withAlpha(Qt::white, .2));
        const double v = std::clamp<double>(value_, 0, 1);
        // Near zero the round caps alone would still show as a dot.
        if (v > .005) {
            arc(v * 270, 15, withAlpha(color_, .2));
            arc(v * 270, 9, color_);
        }
    }
    emit painted();
}

}  // namespace quillarene
