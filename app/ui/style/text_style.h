#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <optional>

#include "ui/style/fonts.h"

namespace quillarene {

struct TextShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
};

// The optional parts of the one text style.
struct TextStyleArgs {
    std::optional<QColor> color;
    std::optional<double> height;
    std::optional<double> letterSpacing;
    QList<TextShadow> shadows;
    std::optional<int> weight;
};

// The kit's one text style: Vazirmatn (Latin companion as fallback), a weight, a line height as
// a multiple of the size. The static font instances stand in for the variable "wght" axis, so
// the weight is carried only as that number.
struct TextStyle {
    static constexpr double kDefaultHeight = 1.55;
    static constexpr int kDefaultWeight = 500;

    double size = 14;
    int weight = kDefaultWeight;
    double height = kDefaultHeight;
    std::optional<QColor> color;  // inherited when absent
    std::optional<double> letterSpacing;
    QList<TextShadow> shadows;

    QFont font() const;
    double lineHeightPx() const { return size * height; }
};

TextStyle appTextStyle(double size, const TextStyleArgs& args = {});

// A font of the kit's family at a logical pixel size that may be fractional (13.5, 15.5).
QFont appFont(double size, int weight = TextStyle::kDefaultWeight, double letterSpacing = 0);

}  // namespace quillarene
