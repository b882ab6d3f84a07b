#pragma once

#include <QColor>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cmath>

namespace quillarene::test {

// Relative luminance of an opaque colour, as the usual contrast formula takes it.
inline double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// `top` laid over the opaque `under`, by its alpha.
inline QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every tooltip under `root` whose text does not stand out from its box by the contrast small
// text needs (4.5), the box laid over `page`: "what it says (contrast)" for each.
inline QStringList unreadableToolTips(QObject* root, const QColor& page) {
    QStringList found;
    for (QObject* tip : root->findChildren<QObject*>()) {
        if (!tip->inherits("QQuickToolTip")) continue;
        auto* text = tip->property("contentItem").value<QQuickItem*>();
        auto* box = tip->property("background").value<QQuickItem*>();
        const QVariant ink = text ? text->property("color") : QVariant();
        const QVariant fill = box ? box->property("color") : QVariant();
        const QColor boxColour = fill.isValid() ? over(fill.value<QColor>(), page) : page;
        const double ratio =
            ink.isValid() ? contrast(over(ink.value<QColor>(), boxColour), boxColour) : 0;
        if (ratio < 4.5)
            found << QStringLiteral("%1 (%2)")
                         .arg(tip->property("text").toString())
                         .arg(ratio, 0, 'f', 2);
    }
    return found;
}

}  // namespace quillarene::test
