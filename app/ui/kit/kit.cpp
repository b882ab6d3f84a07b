/*
 * Gives QML its helpers for curves, colours, shadows and Persian text. Much of it forwards to the
 * style and text functions, turning their results into variant lists and maps where needed. The
 * logic of its own is the contrast arithmetic behind readableOn and the guards that bring
 * JavaScript numbers into a range the integer formatters can take. The objects hold no state, so
 * calls need no order.
 */
#include "ui/kit/kit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/backdrops/clear_fit.h"
#include "ui/controls/otp_code.h"
#include "ui/style/motion.h"
#include "ui/style/shadow.h"
#include "ui/style/text_style.h"
#include "ui/style/ui_texts.h"
#include "ui/text/text_direction.h"
#include "ui/text/text_format.h"

namespace quillarene {

QVariantList Kit::easeIn() const { return qmlBezier(Curve::easeIn); }
QVariantList Kit::easeOut() const { return qmlBezier(Curve::easeOut); }
QVariantList Kit::easeInOut() const { return qmlBezier(Curve::easeInOut); }
QVariantList Kit::easeOutCubic() const { return qmlBezier(Curve::easeOutCubic); }
QVariantList Kit::easeInOutCubic() const { return qmlBezier(Curve::easeInOutCubic); }
QVariantList Kit::easeOutBack() const { return qmlBezier(Curve::easeOutBack); }
// Two control points and the end point of a cubic curve; with the controls on the ends it is a
// straight line.
QVariantList Kit::linear() const { return {0.0, 0.0, 1.0, 1.0, 1.0, 1.0}; }
double Kit::lineHeight() const { return TextStyle::kDefaultHeight; }

QFont Kit::font(double size, int weight, double letterSpacing) const {
    return appFont(size, weight, letterSpacing);
}

QString Kit::directed(const QString& text, bool leftToRight) const {
    return directedText(text, leftToRight);
}

QColor Kit::alpha(const QColor& c, double a) const {
    QColor out = c;
    out.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return out;
}

namespace {

// Relative luminance from sRGB: each channel is made linear before weighting, giving 0 for black
// and 1 for white. Alpha plays no part, so a see-through fill is judged as if it were solid.
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Putting the lighter colour on top makes the argument order irrelevant. Black with white gives
// 1.05 / 0.05 = 21, equal colours give 1.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

QColor Kit::readableOn(const QColor& fill, const QColor& ink, const QColor& other) const {
    const double mine = contrast(fill, ink);
    // ink wins ties and may stay below 4.5: at 3 against 2.5 for other, ink is still returned.
    return mine >= 4.5 || mine >= contrast(fill, other) ? ink : other;
}

QColor Kit::glassEnd(const QColor& fill, bool dense) const {
    // The factor scales the alpha the fill already has: 0.5 becomes 0.31 when not dense.
    return alpha(fill, fill.alphaF() * (dense ? 0.85 : 0.62));
}

QVariantMap Kit::shadow(const QColor& color, double x, double y, double blur, double spread) const {
    return BoxShadow{color, QPointF(x, y), blur, spread}.toVariant();
}

QVariantList Kit::glassShadows(bool isDark, const QColor& text, const QColor& glow) const {
    QVariantList list;
    for (const BoxShadow& s : quillarene::glassShadows(
             isDark, text, glow.alpha() > 0 ? std::optional<QColor>(glow) : std::nullopt))
        list.append(s.toVariant());
    return list;
}

double Kit::easeOutBackAt(double t) const { return ease(Curve::easeOutBack, t); }
double Kit::easeInOutAt(double t) const { return ease(Curve::easeInOut, t); }
double Kit::shake(double v) const { return shakeOffset(v); }
double Kit::toastShift(double t) const { return toastPose(t).dy; }
double Kit::toastScale(double t) const { return toastPose(t).scale; }

QRectF Kit::clearFit(const QSizeF& size, const QRectF& area, const QVariantList& keepClear,
                     double gap) const {
    QList<QRectF> boxes;
    for (const QVariant& box : keepClear) boxes << box.toRectF();
    return quillarene::clearFit(size, area, boxes, gap);
}

QString Fa::digits(const QVariant& value) const {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            // A whole number held as a double, such as 5.0, is formatted as the integer 5. Below
            // 1e15 a double holds whole numbers exactly and the cast fits; fractions, larger
            // values, NaN and infinity go to the double overload.
            if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15)
                return faDigits(qint64(d));
            return faDigits(d);
        }
        default:
            return faDigits(value.toString());
    }
}

QString Fa::latin(const QString& text) const { return latinDigits(text); }

QString Fa::toman(double amount) const {
    // NaN has no integer to round to, so it is shown as zero.
    if (std::isnan(amount)) return formatToman(0);
    // JavaScript numbers reach past 64 bits; the ends of the range stand for them.
    if (amount >= 9.2e18) return formatToman(std::numeric_limits<qint64>::max());
    // The limits lie just inside the 64-bit range of about 9.223e18, so llround below cannot
    // overflow; the infinities end here too.
    if (amount <= -9.2e18) return formatToman(std::numeric_limits<qint64>::min());
    return formatToman(qint64(std::llround(amount)));
}

QString Fa::hms(double seconds) const {
    if (!std::isfinite(seconds)) return formatHms(0);
    // Part seconds are dropped downwards: 59.9 counts as 59, and -0.5 as -1.
    return formatHms(qint64(std::floor(seconds)));
}

QString Fa::date(const QDateTime& when) const { return jalaliDateText(when); }

QString Fa::digitsOnly(const QString& text, int maxLength) const {
    return filterCodeDigits(text, maxLength < 0 ? std::numeric_limits<int>::max() : maxLength);
}

QString KitText::passwordShow() const { return texts::passwordShow; }
QString KitText::passwordHide() const { return texts::passwordHide; }

}  // namespace quillarene

namespace quillarene {

QString Fa::firstLetter(const QString& name) const {
    if (name.isEmpty()) return QStringLiteral("؟");
    // A character outside the basic plane takes two UTF-16 units, and cutting between them would
    // leave half a character. The size test covers a name that is a lone high surrogate.
    return name.left(name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1);
}

}  // namespace quillarene
