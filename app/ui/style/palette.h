#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>
#include <QString>
#include <optional>

#include "core/steam/steam_link_state.h"

namespace quillarene {

// A colour with real channels 0..1 (sRGB, not premultiplied). Kept as doubles so that
// interpolated palettes are not rounded to 8 bits between frames.
struct Rgba {
    double a = 0, r = 0, g = 0, b = 0;

    static constexpr Rgba fromArgb(quint32 argb) {
        return {((argb >> 24) & 0xFF) / 255.0, ((argb >> 16) & 0xFF) / 255.0,
                ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0};
    }
    // The same colour with its alpha replaced (never multiplied).
    constexpr Rgba atAlpha(double alpha) const { return {alpha, r, g, b}; }
    QColor toQColor() const;
    bool operator==(const Rgba&) const = default;
};

// Channel-wise interpolation, clamped to 0..1; a channel that is not a number becomes 1.
Rgba lerpColor(const Rgba& a, const Rgba& b, double t);
// Source-over blend of f over g.
Rgba blendOver(const Rgba& f, const Rgba& g);

enum class ThemeId { hubDark, hubLight };

// The persistent form of a theme: its name.
QString themeIdName(ThemeId id);
std::optional<ThemeId> themeIdFromName(const QString& name);

// One colour theme of the agent. Immutable; the two constant themes live for the whole process.
class LauncherPalette {
public:
    ThemeId id = ThemeId::hubDark;
    QString label;
    QString caption;
    bool isDark = true;
    Rgba background;
    Rgba surface;
    Rgba glass;
    Rgba glassStrong;
    Rgba stroke;
    Rgba text;
    Rgba textDim;
    Rgba accent;
    Rgba accentDeep;
    Rgba onAccent;
    Rgba glow;
    Rgba cyan;
    Rgba danger;
    Rgba success;
    Rgba warning;

    static const LauncherPalette& hubDark();
    static const LauncherPalette& hubLight();
    static const LauncherPalette& forId(ThemeId id);
    // Names and flags switch at t >= 0.5 (or t not a number); colours blend channel-wise.
    static LauncherPalette lerp(const LauncherPalette& a, const LauncherPalette& b, double t);

    // From accent at the centre of the right edge to accentDeep at the centre of the left edge.
    QLinearGradient accentGradient(const QRectF& box) const;
    // glassStrong over surface: the canvas and dialog colour.
    Rgba canvas() const;
    Rgba steamColor(SteamLinkState state) const;

    // The fifteen colour slots, in field order.
    static constexpr int kColorCount = 15;
    const Rgba& color(int index) const;
    Rgba& color(int index);
};

}  // namespace quillarene
