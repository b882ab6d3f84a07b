/*
 * Defines the two launcher themes and the colour arithmetic on them. Each theme is built once on
 * first use and handed out by reference, found either directly or by its id, which is stored as a
 * name. Blending two themes walks the numbered colour slots and mixes them channel by channel, so
 * the slot list in color() decides which fields take part.
 */
#include "ui/style/palette.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/style/ui_texts.h"

namespace quillarene {

QColor Rgba::toQColor() const { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

namespace {

double mixChannel(double a, double b, double t) {
    const double x = a * (1 - t) + b * t;
    // Tested before the clamp, which would hand a NaN back unchanged.
    if (std::isnan(x)) return 1;
    return std::clamp(x, 0.0, 1.0);
}

LauncherPalette makeDark() {
    LauncherPalette p;
    p.id = ThemeId::hubDark;
    p.label = texts::themeDarkLabel;
    p.caption = texts::themeDarkCaption;
    p.isDark = true;
    p.background = Rgba::fromArgb(0xFF09050F);
    p.surface = Rgba::fromArgb(0xFF140A24);
    p.glass = Rgba::fromArgb(0x12FFFFFF);
    p.glassStrong = Rgba::fromArgb(0x26FFFFFF);
    p.stroke = Rgba::fromArgb(0x2AC9A4FF);
    p.text = Rgba::fromArgb(0xFFF5F0FF);
    p.textDim = Rgba::fromArgb(0xFFA99BC4);
    p.accent = Rgba::fromArgb(0xFFB36BFF);
    p.accentDeep = Rgba::fromArgb(0xFF7C3AED);
    p.onAccent = Rgba::fromArgb(0xFFFFFFFF);
    p.glow = Rgba::fromArgb(0xFF7C3AED);
    p.cyan = Rgba::fromArgb(0xFF22D3EE);
    p.danger = Rgba::fromArgb(0xFFFF6B80);
    p.success = Rgba::fromArgb(0xFF34D399);
    p.warning = Rgba::fromArgb(0xFFFFC857);
    return p;
}

LauncherPalette makeLight() {
    LauncherPalette p;
    p.id = ThemeId::hubLight;
    p.label = texts::themeLightLabel;
    p.caption = texts::themeLightCaption;
    p.isDark = false;
    p.background = Rgba::fromArgb(0xFFF6F2FF);
    p.surface = Rgba::fromArgb(0xFFFFFFFF);
    p.glass = Rgba::fromArgb(0xB3FFFFFF);
    p.glassStrong = Rgba::fromArgb(0xFFFFFFFF);
    p.stroke = Rgba::fromArgb(0x337C3AED);
    p.text = Rgba::fromArgb(0xFF1B1030);
    p.textDim = Rgba::fromArgb(0xFF6A5A8A);
    p.accent = Rgba::fromArgb(0xFF7C3AED);
    p.accentDeep = Rgba::fromArgb(0xFFA855F7);
    p.onAccent = Rgba::fromArgb(0xFFFFFFFF);
    p.glow = Rgba::fromArgb(0xFFC4A5FF);
    p.cyan = Rgba::fromArgb(0xFF8BE3F5);
    p.danger = Rgba::fromArgb(0xFFDC2646);
    p.success = Rgba::fromArgb(0xFF0F9F6E);
    p.warning = Rgba::fromArgb(0xFFB7791F);
    return p;
}

}  // namespace

Rgba lerpColor(const Rgba& a, const Rgba& b, double t) {
    return {mixChannel(a.a, b.a, t), mixChannel(a.r, b.r, t), mixChannel(a.g, b.g, t),
            mixChannel(a.b, b.b, t)};
}

// With the dark theme's canvas, glassStrong has alpha 38/255 and the surface red is 20/255, so red
// becomes 38/255 + 20/255 * 0.851, about 55/255.
Rgba blendOver(const Rgba& f, const Rgba& g) {
    const double fa = f.a;
    // Besides being a shortcut, this keeps the division below from having a zero divisor when both
    // colours are fully transparent.
    if (fa == 0) return g;
    if (g.a == 1) {
        return {1, f.r * fa + g.r * (1 - fa), f.g * fa + g.g * (1 - fa), f.b * fa + g.b * (1 - fa)};
    }
    // The share of g that still shows through f; the sums are divided by the total alpha because
    // Rgba is not premultiplied.
    const double ga = g.a * (1 - fa);
    const double out = fa + ga;
    return {out, (f.r * fa + g.r * ga) / out, (f.g * fa + g.g * ga) / out,
            (f.b * fa + g.b * ga) / out};
}

QString themeIdName(ThemeId id) {
    return id == ThemeId::hubLight ? QStringLiteral("hubLight") : QStringLiteral("hubDark");
}

std::optional<ThemeId> themeIdFromName(const QString& name) {
    // Compares against themeIdName, so reading and writing cannot drift apart. The match is exact
    // and case-sensitive, and a new theme has to be added to this list to be readable.
    for (ThemeId id : {ThemeId::hubDark, ThemeId::hubLight})
        if (themeIdName(id) == name) return id;
    return std::nullopt;
}

const LauncherPalette& LauncherPalette::hubDark() {
    static const LauncherPalette p = makeDark();
    return p;
}

const LauncherPalette& LauncherPalette::hubLight() {
    static const LauncherPalette p = makeLight();
    return p;
}

const LauncherPalette& LauncherPalette::forId(ThemeId id) {
    for (const LauncherPalette* p : {&hubDark(), &hubLight()})
        if (p->id == id) return *p;
    // An id that matches neither theme falls back to the dark one.
    return hubDark();
}

LauncherPalette LauncherPalette::lerp(const LauncherPalette& a, const LauncherPalette& b,
                                      double t) {
    const bool late = std::isnan(t) || t >= 0.5;
    // The copy supplies id, label, caption and isDark, which cannot be mixed; the loop then
    // overwrites the colour slots.
    LauncherPalette p = late ? b : a;
    for (int i = 0; i < kColorCount; ++i) p.color(i) = lerpColor(a.color(i), b.color(i), t);
    return p;
}

QLinearGradient LauncherPalette::accentGradient(const QRectF& box) const {
    // Runs from right to left, so stop 0 lies on the right edge.
    QLinearGradient g(QPointF(box.right(), box.center().y()),
                      QPointF(box.left(), box.center().y()));
    g.setColorAt(0, accent.toQColor());
    g.setColorAt(1, accentDeep.toQColor());
    return g;
}

Rgba LauncherPalette::canvas() const { return blendOver(glassStrong, surface); }

Rgba LauncherPalette::steamColor(SteamLinkState state) const {
    switch (state) {
        case SteamLinkState::ready:
            return success;
        case SteamLinkState::downloading:
            return accent;
        case SteamLinkState::noInternet:
            return danger;
        case SteamLinkState::signedOut:
        case SteamLinkState::stopped:
            return warning;
        case SteamLinkState::notInstalled:
        case SteamLinkState::checking:
            break;
    }
    return textDim;
}

const Rgba& LauncherPalette::color(int index) const {
    // Casting const away is sound here because the other overload just collects addresses and
    // writes nothing, and the result is const again.
    return const_cast<LauncherPalette*>(this)->color(index);
}

// The list must stay in step with the colour fields and kColorCount: a field left out would not
// fade in lerp but jump at the halfway point.
Rgba& LauncherPalette::color(int index) {
    const std::array<Rgba*, kColorCount> fields{
        &background, &surface,  &glass, &glassStrong, &stroke, &text,    &textDim, &accent,
        &accentDeep, &onAccent, &glow,  &cyan,        &danger, &success, &warning};
    // at() throws for an index outside 0..14; a negative one turns into a huge unsigned value and
    // is caught the same way.
    return *fields.at(std::size_t(index));
}

}  // namespace quillarene
