/*
 * Computes the motion values of the interface as pure functions of a progress value. bezierPoints
 * is the one source of the curves' control points, from which both the C++ easing curves and the
 * QML lists are built.
 */
#include "ui/style/motion.h"

#include <QPointF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillarene {

BezierPoints bezierPoints(Curve curve) {
    switch (curve) {
        case Curve::easeIn:
            return {0.42, 0, 1, 1};
        case Curve::easeOut:
            return {0, 0, 0.58, 1};
        case Curve::easeInOut:
            return {0.42, 0, 0.58, 1};
        case Curve::easeOutCubic:
            return {0.215, 0.61, 0.355, 1};
        case Curve::easeInOutCubic:
            return {0.645, 0.045, 0.355, 1};
        case Curve::easeOutBack:
            return {0.175, 0.885, 0.32, 1.275};
    }
    return {0, 0, 1, 1};
}

QEasingCurve easingCurve(Curve curve) {
    const BezierPoints p = bezierPoints(curve);
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(p.x1, p.y1), QPointF(p.x2, p.y2), QPointF(1, 1));
    return c;
}

double ease(Curve curve, double t) {
    // One curve object per kind: building the spline is the costly part.
    static const QEasingCurve curves[] = {
        easingCurve(Curve::easeIn),         easingCurve(Curve::easeOut),
        easingCurve(Curve::easeInOut),      easingCurve(Curve::easeOutCubic),
        easingCurve(Curve::easeInOutCubic), easingCurve(Curve::easeOutBack)};
    // std::clamp would let a NaN through, so it is turned into the start of the curve first.
    if (std::isnan(t)) t = 0;
    // The index is the enum value, so the array above must list the curves in the order of Curve.
    return curves[int(curve)].valueForProgress(std::clamp(t, 0.0, 1.0));
}

QVariantList qmlBezier(Curve curve) {
    const BezierPoints p = bezierPoints(curve);
    return {p.x1, p.y1, p.x2, p.y2, 1.0, 1.0};
}

double shakeOffset(double v) { return std::sin(6 * std::numbers::pi * v) * (1 - v) * 10; }

double dotLift(double v, int i) {
    double m = std::fmod(v - 0.16 * i, 1.0);
    // fmod keeps the sign of its input: v = 0.1 with i = 1 gives -0.06, which wraps to 0.94, late
    // in the falling half.
    if (m < 0) m += 1;
    return m < 0.5 ? ease(Curve::easeOut, 2 * m) : ease(Curve::easeIn, 2 - 2 * m);
}

ToastPose toastPose(double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double b = ease(Curve::easeOutBack, t);
    // easeOutBack rises above 1 before it settles, so dy dips below 0 and scale passes 1 for a
    // moment.
    return {t, (1 - b) * 30, 0.92 + 0.08 * b};
}

}  // namespace quillarene
