#pragma once

#include <QEasingCurve>
#include <QVariantList>

namespace quillarene {

// The kit's curves, as cubic Bézier control points (x1, y1, x2, y2).
enum class Curve { easeIn, easeOut, easeInOut, easeOutCubic, easeInOutCubic, easeOutBack };

struct BezierPoints {
    double x1, y1, x2, y2;
};

BezierPoints bezierPoints(Curve curve);
QEasingCurve easingCurve(Curve curve);
// The curve's value at t (t clamped to 0..1).
double ease(Curve curve, double t);
// The six numbers QML's Easing.Bezier wants: both control points, then the end point (1, 1).
QVariantList qmlBezier(Curve curve);

// Horizontal offset of a shake at controller value v: three swings fading from 10 to 0.
double shakeOffset(double v);

// The lift (0..1) of loading dot i at controller value v: each dot rises in the first half of
// its phase and falls in the second, trailing the previous dot by 0.16 of a cycle.
double dotLift(double v, int i);

// The toast card at controller value t: opacity, downward shift and scale.
struct ToastPose {
    double opacity;
    double dy;
    double scale;
};
ToastPose toastPose(double t);

}  // namespace quillarene
