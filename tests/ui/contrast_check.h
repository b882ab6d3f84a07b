#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "cover_check.h"
#include "support/wait.h"
#include "ui/style/palette_scope.h"

namespace quillarene::test {

// The contrast a text needs against what is drawn behind it: the main text colours 4.5:1, the
// dim slot (secondary lines, idle icons) 3:1.
constexpr double kMainContrast = 4.5;
constexpr double kDimContrast = 3.0;
// The palette's `onAccent` on its accent gradient: the primary button's look, which large bold
// labels read at.
constexpr double kAccentPairContrast = 3.0;
// A text in a tint (a pill's label, a source's badge) is a coloured label: the least any text
// needs to be read, as the dim slot.
constexpr double kTintContrast = 3.0;
// Display letters (a clock's digits) read at the dim slot's contrast, as large text does.
constexpr double kDisplayPx = 48;

// A shown text whose letters stand out too little from what is drawn behind them.
struct LowContrast {
    QQuickItem* text = nullptr;
    double ratio = 0;   // letters against what lies behind them
    double needed = 0;  // what its colour slot asks for
    QColor ink;         // the letters as drawn
    QColor behind;      // what the letters hide
    QString describe() const {
        // Where it stands: its parents' kinds up to the first that has a name.
        QStringList path;
        for (QQuickItem* up = text ? text->parentItem() : nullptr; up && path.size() < 4;
             up = up->parentItem()) {
            path << cover_detail::nameOf(up);
            if (!up->objectName().isEmpty()) break;
        }
        return QStringLiteral("%1 in %6 at %2:1 of %3:1 (%4 on %5)")
            .arg(cover_detail::nameOf(text))
            .arg(ratio, 0, 'f', 2)
            .arg(needed, 0, 'f', 1)
            .arg(ink.name(), behind.name(), path.join(QStringLiteral(" < ")));
    }
};

namespace contrast_detail {

inline double channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of an opaque sRGB colour.
inline double luminance(QRgb c) {
    return 0.2126 * channel(qRed(c) / 255.0) + 0.7152 * channel(qGreen(c) / 255.0) +
           0.0722 * channel(qBlue(c) / 255.0);
}

inline double ratio(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline int distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

inline bool sameHue(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

struct Shown {
    QQuickItem* item;
    QRectF ink;  // on the screen, cut to what clips it
    qreal opacity;
};

// What the check holds to no contrast, each rule for its reason.

// A glyph as large as a picture (an empty page's emblem): art to look at, not a line to read.
inline bool isPictureSizedGlyph(const QQuickItem* item) {
    return cover_detail::typeName(item) == QLatin1String("Icon") && item->height() > 96;
}

// The letter of a letter tile or the note of a cover's fallback tile: a stand-in for a missing
// picture, whose name is written beside it (the card's name, the track's title).
inline bool standsInForPicture(const QQuickItem* item) {
    int depth = 0;
    for (const QQuickItem* up = item->parentItem(); up && depth < 3;
         up = up->parentItem(), ++depth) {
        const QString kind = cover_detail::typeName(up);
        if (kind == QLatin1String("LetterTile") || kind == QLatin1String("MusicCoverArt"))
            return true;
    }
    return false;
}

// A part of a control that is switched off, whose faded look says that it cannot be used:
// disabled, or a kit control drawn faded while its press is not armed (a resend link that
// counts down).
inline bool isSwitchedOff(const QQuickItem* item, qreal drawnOpacity) {
    if (!item->isEnabled()) return true;
    if (drawnOpacity >= 0.9) return false;
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        const QVariant armed = up->property("armed");
        if (armed.isValid() && !armed.toBool()) return true;
    }
    return false;
}

inline bool holdsWords(QQuickItem* item, const QQuickItem* besides, int depth) {
    if (!item->isVisible() || item->opacity() <= 0) return false;
    if (item != besides && cover_detail::isText(item) &&
        cover_detail::typeName(item) != QLatin1String("Icon") &&
        !shownText(item).trimmed().isEmpty())
        return true;
    if (depth == 0) return false;
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&](QQuickItem* c) { return holdsWords(c, besides, depth - 1); });
}

// An icon beside the words it marks (a pill's, a tab's, a card header's): the words are read,
// the icon's tint only marks them. An icon with no words beside it is read itself.
inline bool marksBesideWords(const QQuickItem* item) {
    if (cover_detail::typeName(item) != QLatin1String("Icon")) return false;
    QQuickItem* up = item->parentItem();
    for (int level = 0; up && level < 2; ++level, up = up->parentItem())
        if (holdsWords(up, item, 2)) return true;
    return false;
}

// Letters a customer reads: the shown texts and icons of the window (or of its open popups,
// or of `only`), less what the rules above leave out.
inline std::vector<Shown> shownTexts(QQuickWindow* window, QQuickItem* only) {
    using namespace cover_detail;
    std::vector<Shown> out;
    QQuickItem* popups = openPopups(window);
    const QRectF screen(0, 0, window->width(), window->height());
    for (const Drawn& d : drawnItems(window)) {
        QQuickItem* target = d.item;
        if (!isText(target) || d.opacity < 0.3 || shownText(target).trimmed().isEmpty()) continue;
        if (isPictureSizedGlyph(target) || standsInForPicture(target) ||
            isSwitchedOff(target, d.opacity))
            continue;
        if (popups && !isWithin(target, popups)) continue;
        if (only && !isWithin(target, only)) continue;
        const QRectF ink =
            target->mapRectToScene(inkRect(target)).intersected(d.rect).intersected(screen);
        if (ink.width() < 3 || ink.height() < 3) continue;
        out.push_back({target, ink, d.opacity});
    }
    return out;
}

// Texts that can be hidden together: what one of them draws (its letters, a shadow around
// them) never reaches another's letters.
inline std::vector<std::vector<Shown>> apart(const std::vector<Shown>& texts) {
    constexpr qreal kReach = 12;
    std::vector<std::vector<Shown>> groups;
    for (const Shown& t : texts) {
        const QRectF reach = t.ink.adjusted(-kReach, -kReach, kReach, kReach);
        auto fits = [&](const std::vector<Shown>& group) {
            return std::none_of(group.begin(), group.end(), [&](const Shown& o) {
                return reach.intersects(o.ink) || cover_detail::isWithin(o.item, t.item) ||
                       cover_detail::isWithin(t.item, o.item);
            });
        };
        auto at = std::find_if(groups.begin(), groups.end(), fits);
        if (at == groups.end())
            groups.push_back({t});
        else
            at->push_back(t);
    }
    return groups;
}

// The window's picture after what a layer holds has caught up with a change.
inline QImage settledGrab(QQuickWindow* window) {
    window->grabWindow();
    return window->grabWindow().convertToFormat(QImage::Format_RGB32);
}

// Whether a pixel of the text's colour, drawn at `alpha` over `behind`, is what that pixel
// shows: the colour a letter has where it covers its pixel whole.
inline QRgb over(const QColor& ink, qreal alpha, QRgb behind) {
    auto mix = [&](int f, int b) { return int(std::lround(f * alpha + b * (1 - alpha))); };
    return qRgb(mix(ink.red(), qRed(behind)), mix(ink.green(), qGreen(behind)),
                mix(ink.blue(), qBlue(behind)));
}

// Whether a text may draw a shadow under its letters: an effect on its layer, or on the layer
// of a block it belongs to (a greeting and its line under one shadow). An effect that is no
// shadow (a rounded clip) changes no pixel away from the text's colour, and so counts for
// nothing.
inline bool castsShadow(const QQuickItem* item) {
    for (int up = 0; item && up < 4; ++up, item = item->parentItem()) {
        const auto* layer = item->property("layer").value<QObject*>();
        if (layer && layer->property("enabled").toBool() &&
            layer->property("effect").value<QObject*>() != nullptr)
            return true;
    }
    return false;
}

inline int sum(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

inline QRgb scaled(QRgb c, double f) {
    auto at = [&](int v) { return std::clamp(int(std::lround(v * f)), 0, 255); };
    return qRgb(at(qRed(c)), at(qGreen(c)), at(qBlue(c)));
}

// The letters of one text against what they hide: `with` holds the text, `without` the same
// moment with it hidden. The letters are the pixels the text changes (a quarter of its
// strongest change or more) towards its own colour; under each, the text's colour at its drawn
// opacity is set against what lies behind it, so that thin strokes and smoothed edges count as
// whole letters. A text that casts its own shadow has it behind its letters: the pixels it
// changes away from its colour give the shadow's strength. The text's ratio is the one four
// letter pixels in five reach.
inline LowContrast measure(const Shown& t, const QImage& with, const QImage& without, qreal scale) {
    const QRect r =
        QRectF(t.ink.x() * scale, t.ink.y() * scale, t.ink.width() * scale, t.ink.height() * scale)
            .toAlignedRect()
            .intersected(with.rect());
    const QColor colour = t.item->property("color").value<QColor>();
    const qreal alpha = colour.alphaF() * t.opacity;
    const bool lighter = luminance(colour.rgb()) > 0.18;
    // The strongest change towards the text's colour (its letters) and away from it (a shadow),
    // each measured on its own: faint letters under a strong shadow are letters still.
    auto towards = [&](QRgb a, QRgb b) {
        return distance(a, over(colour, alpha, b)) < distance(a, b);
    };
    int strongest = 0, strongestAway = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            int& top = towards(a, b) ? strongest : strongestAway;
            top = std::max(top, distance(a, b));
        }
    struct Pixel {
        double ratio;
        QRgb ink, behind;
    };
    std::vector<QPoint> letters;
    std::vector<double> shade;  // what the shadow leaves of the pixels it darkens or lightens
    const bool shadowed = castsShadow(t.item);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            // Letters that change nothing, on their own or under their shadow, are lost in what
            // lies behind them: the whole box is looked at.
            if (strongest < 3 && (strongestAway < 3 || shadowed)) {
                letters.push_back({x, y});
                if (4 * distance(a, b) >= strongestAway && strongestAway >= 3 && sum(b) > 30 &&
                    (sum(a) < sum(b)) == lighter)
                    shade.push_back(double(sum(a)) / sum(b));
                continue;
            }
            if (towards(a, b)) {
                if (4 * distance(a, b) >= strongest) letters.push_back({x, y});
            } else if (4 * distance(a, b) >= strongestAway && sum(b) > 30 &&
                       (sum(a) < sum(b)) == lighter) {
                shade.push_back(double(sum(a)) / sum(b));
            }
        }
    double shadow = 1;
    if (shadowed && !shade.empty()) {
        const auto mid = shade.begin() + static_cast<long>(shade.size() / 2);
        std::nth_element(shade.begin(), mid, shade.end());
        shadow = *mid;
    }
    std::vector<Pixel> pixels;
    for (const QPoint& p : letters) {
        const QRgb b = scaled(without.pixel(p), shadow);
        const QRgb a = over(colour, alpha, b);
        pixels.push_back({ratio(a, b), a, b});
    }
    LowContrast out;
    out.text = t.item;
    // Changes, but none towards the text's colour: the text moved (an entrance under way), and
    // this picture cannot tell.
    if (pixels.empty()) {
        out.ratio = std::numeric_limits<double>::infinity();
        return out;
    }
    const auto at = pixels.begin() + static_cast<long>(pixels.size() / 5);
    std::nth_element(pixels.begin(), at, pixels.end(),
                     [](const Pixel& a, const Pixel& b) { return a.ratio < b.ratio; });
    out.ratio = at->ratio;
    out.ink = QColor(at->ink);
    out.behind = QColor(at->behind);
    return out;
}

// Whether a colour lies on the accent gradient, from accent to accentDeep: the fill of the
// primary button, the selected tab and the other accent fills that `onAccent` is drawn on.
inline bool onAccentFill(QRgb c, const PaletteScope& theme) {
    const QColor a = theme.accent(), b = theme.accentDeep();
    int best = 255;
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        auto at = [&](int from, int to) { return int(std::lround(from + (to - from) * t)); };
        best = std::min(best, distance(c, qRgb(at(a.red(), b.red()), at(a.green(), b.green()),
                                               at(a.blue(), b.blue()))));
    }
    return best <= 40;
}

}  // namespace contrast_detail

// The slot a text's colour stands for: the main text colours (the theme's text, the text on
// accent fills, white and black) ask for `kMainContrast`, the dim slot and a main colour drawn
// faded (a secondary line in white at 0.7) for `kDimContrast`. `onAccent` on the accent
// gradient is the palette's own pair, the primary button's look, and asks for
// `kAccentPairContrast`; on any other fill (a state colour's pill or badge) it is held like any
// main text. A text in a tint (an accent, a state, a source's colour) is a coloured label and
// asks for `kTintContrast`; an icon in a tint beside the words it marks asks for nothing.
inline double neededFor(const QQuickItem* item, QRgb behind) {
    using namespace contrast_detail;
    const PaletteScope& theme = AnimatedPaletteScope::application();
    const QColor colour = item->property("color").value<QColor>();
    if (sameHue(colour, theme.textDim())) return kDimContrast;
    for (const QColor& main :
         {theme.text(), theme.onAccent(), QColor(Qt::white), QColor(Qt::black)}) {
        if (!sameHue(colour, main)) continue;
        const double slot = colour.alphaF() < 0.9 ? kDimContrast : kMainContrast;
        if (sameHue(colour, theme.onAccent()) && onAccentFill(behind, theme))
            return std::min(slot, kAccentPairContrast);
        return slot;
    }
    return marksBesideWords(item) ? 0 : kTintContrast;
}

// Whether the picture under a group's texts differs between two shots of the same scene: more
// than one pixel in fifty changed clearly.
inline bool movedUnder(const std::vector<contrast_detail::Shown>& group, const QImage& a,
                       const QImage& b, qreal scale) {
    for (const contrast_detail::Shown& t : group) {
        const QRect r = QRectF(t.ink.x() * scale, t.ink.y() * scale, t.ink.width() * scale,
                               t.ink.height() * scale)
                            .toAlignedRect()
                            .intersected(a.rect());
        int changed = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                changed += contrast_detail::distance(a.pixel(x, y), b.pixel(x, y)) > 24;
        if (50 * changed > r.width() * r.height()) return true;
    }
    return false;
}

// The size a text's letters are drawn at on the screen.
inline double drawnLetterSize(const QQuickItem* text) {
    const QFont font = text->property("font").value<QFont>();
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
    const QRectF unit = text->mapRectToScene(QRectF(0, 0, 0, 1));
    return size * unit.height();
}

// Every shown text and icon of the window, in a main text colour or the dim slot of the theme
// it shows, whose letters do not stand out enough from what is drawn behind them (the same
// picture with the text hidden). Under an open popup only the popups' own texts are looked at;
// `only`, when given, is such a layer too. A control that is switched off is not looked at. The
// texts are hidden a few at a time, each group holding texts that lie apart, and shown again
// before it returns.
inline std::vector<LowContrast> findLowContrast(QQuickWindow* window, QQuickItem* only = nullptr) {
    using namespace contrast_detail;
    // What asks for nothing on any fill is not hidden at all.
    std::vector<Shown> texts;
    for (const Shown& t : shownTexts(window, only))
        if (neededFor(t.item, qRgb(0, 0, 0)) > 0 || neededFor(t.item, qRgb(255, 255, 255)) > 0)
            texts.push_back(t);
    std::vector<LowContrast> out;
    if (texts.empty()) return out;
    QImage with = settledGrab(window);
    const qreal scale = with.width() / qreal(window->width());
    for (const std::vector<Shown>& group : apart(texts)) {
        // A picture that changes under the group while it is hidden (a backdrop's cross-fade
        // under way) is taken again; what moves all the time is measured as it stands.
        for (int attempt = 0;; ++attempt) {
            std::vector<qreal> kept;
            for (const Shown& t : group) {
                kept.push_back(t.item->opacity());
                t.item->setOpacity(0);
            }
            const QImage without = settledGrab(window);
            for (size_t i = 0; i < group.size(); ++i) group[i].item->setOpacity(kept[i]);
            const QImage again = settledGrab(window);
            if (attempt < 3 && movedUnder(group, with, again, scale)) {
                spinFor(400);
                with = settledGrab(window);
                continue;
            }
            for (const Shown& t : group) {
                LowContrast found = measure(t, with, without, scale);
                found.needed = neededFor(t.item, found.behind.rgb());
                if (drawnLetterSize(t.item) >= kDisplayPx)
                    found.needed = std::min(found.needed, kDimContrast);
                if (found.needed > 0 && found.ratio < found.needed) out.push_back(found);
            }
            with = again;
            break;
        }
    }
    return out;
}

}  // namespace quillarene::test
