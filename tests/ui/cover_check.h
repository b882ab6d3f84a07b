#pragma once

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QJSValue>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "shown_text.h"

namespace quillarene::test {

// What a customer must read or press, covered by something drawn above it.
struct Cover {
    QQuickItem* covered = nullptr;
    QQuickItem* by = nullptr;
    QRectF overlap;
    QString describe() const;
};

namespace cover_detail {

inline QString typeName(const QQuickItem* item) {
    QString name = QString::fromLatin1(item->metaObject()->className());
    const int cut = name.indexOf(QLatin1String("_QML"));
    return cut > 0 ? name.left(cut) : name;
}

inline QString nameOf(const QQuickItem* item) {
    QString name = typeName(item);
    if (!item->objectName().isEmpty()) name += QLatin1Char('#') + item->objectName();
    const QString text = item->property("text").toString();
    if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text.left(40));
    return name;
}

inline bool isText(const QQuickItem* item) {
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
           item->inherits("QQuickTextEdit");
}

// The controls a customer presses or types into, by their kit type.
inline bool isControl(const QQuickItem* item) {
    static const QStringList kinds{QStringLiteral("AppField"), QStringLiteral("OtpCell"),
                                   QStringLiteral("PrimaryButton"), QStringLiteral("GhostButton"),
                                   QStringLiteral("Pressable")};
    return kinds.contains(typeName(item));
}

// The rectangle a text's letters take, in the item's own coordinates: a text item is often wider
// or taller than what it lays out.
inline QRectF inkRect(const QQuickItem* item) {
    const qreal cw = std::min(item->width(), item->property("contentWidth").toReal());
    const qreal ch = std::min(item->height(), item->property("contentHeight").toReal());
    const int h = item->property("effectiveHorizontalAlignment").toInt();
    const int v = item->property("verticalAlignment").toInt();
    qreal x = 0, y = 0;
    if (h & Qt::AlignRight)
        x = item->width() - cw;
    else if (h & Qt::AlignHCenter)
        x = (item->width() - cw) / 2;
    if (v & Qt::AlignBottom)
        y = item->height() - ch;
    else if (v & Qt::AlignVCenter)
        y = (item->height() - ch) / 2;
    return QRectF(x, y, cw, ch);
}

// Whether an item puts visible pixels of its own on the screen. Shadows and glow rings fall
// outside or along the edge of the card they belong to, faint, and cover nothing to read.
inline bool paints(const QQuickItem* item, qreal opacity) {
    if (!(item->flags() & QQuickItem::ItemHasContents) || opacity < 0.15) return false;
    static const QStringList edgeOnly{QStringLiteral("quillarene::ShadowItem"),
                                      QStringLiteral("quillarene::OuterShadow"),
                                      QStringLiteral("quillarene::GlowRingBand")};
    if (edgeOnly.contains(typeName(item))) return false;
    if (item->inherits("QQuickRectangle")) {
        const QColor fill = item->property("color").value<QColor>();
        const QJSValue gradient = item->property("gradient").value<QJSValue>();
        return fill.alphaF() * opacity >= 0.15 || !(gradient.isUndefined() || gradient.isNull());
    }
    if (isText(item)) return !item->property("text").toString().isEmpty();
    if (item->inherits("QQuickImageBase")) return item->property("status").toInt() == 1;
    return true;
}

struct Drawn {
    QQuickItem* item;
    QRectF rect;  // on the screen, cut to every clipping ancestor
    qreal opacity;
};

inline bool clips(const QQuickItem* item) {
    if (item->clip()) return true;
    const auto* layer = item->property("layer").value<QObject*>();
    return layer && layer->property("enabled").toBool();
}

// A texture of an item drawn in its place (an entrance, a cached card): the item itself is
// hidden, and what it holds is drawn where the texture is. A texture that is not shown itself
// hands its picture to an effect (a layer's rounded clip, mask or shadow), which draws it where
// the item stands: the item is then walked in its own place.
inline QQuickItem* hiddenSourceOf(const QQuickItem* item) {
    if (!item->inherits("QQuickShaderEffectSource") || !item->property("hideSource").toBool() ||
        !item->isVisible())
        return nullptr;
    return item->property("sourceItem").value<QQuickItem*>();
}

// Every shown item in the order it is drawn: a parent, then its children by z (those below
// zero before it), each with its screen rectangle cut to its clipping ancestors. A source that
// a texture hides is drawn where the texture is drawn.
inline void walk(QQuickItem* item, QRectF clip, qreal opacity, const QList<QQuickItem*>& hidden,
                 std::vector<Drawn>& out, bool viaTexture = false) {
    if (!item->isVisible() || (hidden.contains(item) && !viaTexture)) return;
    opacity *= item->opacity();
    if (opacity < 0.02) return;
    if (QQuickItem* source = hiddenSourceOf(item)) {
        walk(source, clip, opacity, hidden, out, true);
        return;
    }
    const QRectF rect = item->mapRectToScene(item->boundingRect());
    if (clips(item)) clip = clip.intersected(rect);
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children)
        if (child->z() < 0) walk(child, clip, opacity, hidden, out);
    out.push_back({item, rect.intersected(clip), opacity});
    for (QQuickItem* child : children)
        if (child->z() >= 0) walk(child, clip, opacity, hidden, out);
}

inline void findHiddenSources(QQuickItem* item, QList<QQuickItem*>& out) {
    if (QQuickItem* source = hiddenSourceOf(item)) out << source;
    for (QQuickItem* child : item->childItems()) findHiddenSources(child, out);
}

inline bool isWithin(const QQuickItem* item, const QQuickItem* ancestor) {
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at == ancestor) return true;
    return false;
}

// Whether an effect draws a picture of the target: a shader effect or a texture of an item that
// holds it (a clip of rounded corners, a glow, a mask), which then stands in for the item.
inline bool drawsPictureOf(const QObject* effect, const QQuickItem* target, int depth = 0) {
    if (depth > 3) return false;
    auto draws = [&](const QVariant& value) {
        auto* source = qobject_cast<QQuickItem*>(value.value<QObject*>());
        return source && source != effect &&
               (isWithin(target, source) || drawsPictureOf(source, target, depth + 1));
    };
    const QMetaObject* meta = effect->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (qstrcmp(property.name(), "parent") == 0) continue;
        if (!(property.metaType().flags() & QMetaType::PointerToQObject) &&
            property.metaType() != QMetaType::fromType<QVariant>())
            continue;
        if (draws(property.read(effect))) return true;
    }
    // A layer hands its texture to its effect as a property the effect does not declare.
    for (const QByteArray& name : effect->dynamicPropertyNames())
        if (draws(effect->property(name.constData()))) return true;
    return false;
}

// Every shown item of the window in the order it is drawn.
inline std::vector<Drawn> drawnItems(QQuickWindow* window) {
    std::vector<Drawn> drawn;
    QQuickItem* root = window->contentItem();
    QList<QQuickItem*> textureSources;
    findHiddenSources(root, textureSources);
    walk(root, root->mapRectToScene(root->boundingRect()), 1.0, textureSources, drawn);
    return drawn;
}

// The layer of open popups, or null when none is open.
inline QQuickItem* openPopups(QQuickWindow* window) {
    QQuickItem* popups = nullptr;
    for (QQuickItem* child : window->contentItem()->childItems())
        if (child->inherits("QQuickOverlay") && child->isVisible()) {
            for (QQuickItem* p : child->childItems())
                if (p->isVisible()) popups = child;
        }
    return popups;
}

}  // namespace cover_detail

inline QString Cover::describe() const {
    return QStringLiteral("%1 under %2 at %3,%4 %5x%6")
        .arg(cover_detail::nameOf(covered),
             cover_detail::nameOf(by) + QStringLiteral(" in ") +
                 (by->parentItem() ? cover_detail::nameOf(by->parentItem()) : QString()))
        .arg(overlap.x())
        .arg(overlap.y())
        .arg(overlap.width())
        .arg(overlap.height());
}

// Every visible text, field or button of the window that an item drawn after it paints over by
// at least 3 px each way. Under an open popup only the popups' own items are looked at: the
// page behind a modal dialog is covered on purpose; `only`, when given, is such a layer too,
// and only its items are looked at. `allowed` names the covers a screen means, and may be empty.
inline std::vector<Cover> findCovers(
    QQuickWindow* window, QQuickItem* only = nullptr,
    const std::function<bool(QQuickItem* covered, QQuickItem* by)>& allowed = {}) {
    using namespace cover_detail;
    QQuickItem* root = window->contentItem();
    const std::vector<Drawn> drawn = drawnItems(window);
    QQuickItem* popups = openPopups(window);

    // The shape of a mask draws nothing where it stands.
    std::vector<QQuickItem*> hidden;
    for (const Drawn& d : drawn)
        if (auto* mask = d.item->property("maskSource").value<QQuickItem*>())
            hidden.push_back(mask);
    auto drawnHidden = [&](const QQuickItem* item) {
        return std::any_of(hidden.begin(), hidden.end(),
                           [&](const QQuickItem* h) { return isWithin(item, h); });
    };

    std::vector<Cover> covers;
    for (size_t i = 0; i < drawn.size(); ++i) {
        QQuickItem* target = drawn[i].item;
        const bool text = isText(target);
        if (!text && !isControl(target)) continue;
        // A glyph drawn as large as a picture is artwork, not something to read.
        if (typeName(target) == QLatin1String("Icon") && target->height() > 96) continue;
        if (text && (shownText(target).trimmed().isEmpty() || drawn[i].opacity < 0.3)) continue;
        if (popups && !isWithin(target, popups)) continue;
        if (only && !isWithin(target, only)) continue;
        QRectF rect = text ? target->mapRectToScene(inkRect(target)) : drawn[i].rect;
        rect = rect.intersected(drawn[i].rect);
        if (rect.width() < 3 || rect.height() < 3) continue;
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            QQuickItem* above = drawn[j].item;
            if (isWithin(above, target) || !paints(above, drawn[j].opacity)) continue;
            if (drawsPictureOf(above, target) || drawnHidden(above)) continue;
            const QRectF overlap = rect.intersected(drawn[j].rect);
            if (overlap.width() < 3 || overlap.height() < 3) continue;
            if (allowed && allowed(target, above)) continue;
            covers.push_back({target, above, overlap});
            break;
        }
    }
    // A box that holds text (a card, a chip, a strip) with a text of something else drawn over it:
    // the two run into each other even where no letter meets a letter.
    const QRectF screen = root->mapRectToScene(root->boundingRect());
    for (size_t i = 0; i < drawn.size(); ++i) {
        QQuickItem* box = drawn[i].item;
        if (isText(box) || !paints(box, drawn[i].opacity) || drawnHidden(box)) continue;
        if (popups && !isWithin(box, popups)) continue;
        if (only && !isWithin(box, only)) continue;
        const QRectF rect = drawn[i].rect;
        if (rect.width() * rect.height() > 0.5 * screen.width() * screen.height()) continue;
        // What the box belongs to: the highest item around it of its own size (a panel around
        // its background, say).
        QQuickItem* owner = box;
        const QRectF full = box->mapRectToScene(box->boundingRect());
        for (QQuickItem* up = box->parentItem(); up && up != root; up = up->parentItem()) {
            const QRectF r = up->mapRectToScene(up->boundingRect());
            if (std::abs(r.left() - full.left()) > 1 || std::abs(r.top() - full.top()) > 1 ||
                std::abs(r.right() - full.right()) > 1 || std::abs(r.bottom() - full.bottom()) > 1)
                break;
            owner = up;
        }
        const bool holdsText = std::any_of(drawn.begin() + i + 1, drawn.end(), [&](const Drawn& d) {
            return isText(d.item) && isWithin(d.item, owner) && rect.intersects(d.rect) &&
                   !shownText(d.item).trimmed().isEmpty();
        });
        if (!holdsText) continue;
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            QQuickItem* above = drawn[j].item;
            if (!isText(above) || !paints(above, drawn[j].opacity)) continue;
            if (isWithin(above, owner) || drawsPictureOf(above, box)) continue;
            const QRectF ink = above->mapRectToScene(inkRect(above)).intersected(drawn[j].rect);
            const QRectF overlap = rect.intersected(ink);
            if (overlap.width() < 3 || overlap.height() < 3) continue;
            if (allowed && allowed(box, above)) continue;
            covers.push_back({box, above, overlap});
            break;
        }
    }
    return covers;
}

// A text drawn smaller than it is meant to be read: a block scaled down to fit takes its
// texts down with it.
struct SmallText {
    QQuickItem* text = nullptr;
    qreal designPx = 0;  // the text's own size
    qreal shownPx = 0;   // the size the window draws it at
    QString describe() const {
        return QStringLiteral("%1 drawn at %2 px of its %3 px")
            .arg(cover_detail::nameOf(text))
            .arg(shownPx, 0, 'f', 1)
            .arg(designPx, 0, 'f', 1);
    }
};

// How far a text may shrink below its own size and still be read as it is meant to: three
// quarters. Each text has its own size (a 22 px title, a 12 px hint, an 11 px footer), so the
// limit goes with it; one floor in pixels would either let a title fall to a caption's size or
// fail a caption drawn at the size it is given.
constexpr qreal kLegibleShare = 0.75;

namespace legibility_detail {

// The size a text's font asks for, in logical pixels.
inline qreal designPixels(const QQuickItem* item) {
    const QFont font = item->property("font").value<QFont>();
    if (font.pixelSize() > 0) return font.pixelSize();
    // A size between whole pixels is given in points, at the screen's dots per inch.
    qreal dpi = 96;
    if (!QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            dpi = std::round(screen->logicalDotsPerInchY());
    return font.pointSizeF() * dpi / 72;
}

// How much the window scales the item: the length a logical pixel of it takes on the screen.
inline qreal drawnScale(const QQuickItem* item) {
    const QPointF a = item->mapToScene(QPointF(0, 0));
    const QPointF b = item->mapToScene(QPointF(0, 100));
    return std::hypot(b.x() - a.x(), b.y() - a.y()) / 100;
}

}  // namespace legibility_detail

// Every shown text of the window (letters, icons, typed text) drawn at less than `share` of its
// own size. Under an open popup only the popups' own texts are looked at; `only`, when given,
// is such a layer too. A glyph as large as a picture is artwork and not looked at.
inline std::vector<SmallText> findSmallTexts(QQuickWindow* window, QQuickItem* only = nullptr,
                                             qreal share = kLegibleShare) {
    using namespace cover_detail;
    const std::vector<Drawn> drawn = drawnItems(window);
    QQuickItem* popups = openPopups(window);
    std::vector<SmallText> out;
    for (const Drawn& d : drawn) {
        QQuickItem* target = d.item;
        if (!isText(target) || d.opacity < 0.3 || shownText(target).trimmed().isEmpty()) continue;
        if (typeName(target) == QLatin1String("Icon") && target->height() > 96) continue;
        if (popups && !isWithin(target, popups)) continue;
        if (only && !isWithin(target, only)) continue;
        const QRectF ink = target->mapRectToScene(inkRect(target)).intersected(d.rect);
        if (ink.width() < 1 || ink.height() < 1) continue;
        const qreal design = legibility_detail::designPixels(target);
        const qreal shown = design * legibility_detail::drawnScale(target);
        if (design > 0 && shown < share * design - 0.01) out.push_back({target, design, shown});
    }
    return out;
}

// A button whose text is cut short: its label ends in an ellipsis instead of saying it all.
struct Elision {
    QQuickItem* text = nullptr;
    QQuickItem* button = nullptr;
    QString describe() const {
        return QStringLiteral("%1 cut short in %2 (%3 of %4 px)")
            .arg(cover_detail::nameOf(text), cover_detail::nameOf(button))
            .arg(text->width())
            .arg(text->property("implicitWidth").toReal());
    }
};

namespace elision_detail {

// A kit button, or a control built on the kit's keyboard press (a tile, a tab, a chip).
inline bool isButton(const QQuickItem* item) {
    static const QStringList kinds{QStringLiteral("PrimaryButton"), QStringLiteral("GhostButton"),
                                   QStringLiteral("Pressable")};
    for (const QMetaObject* meta = item->metaObject(); meta; meta = meta->superClass()) {
        QString name = QString::fromLatin1(meta->className());
        const int cut = name.indexOf(QLatin1String("_QML"));
        if (cut > 0) name = name.left(cut);
        if (kinds.contains(name)) return true;
    }
    return false;
}

inline QQuickItem* buttonAround(QQuickItem* item) {
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        if (isButton(at)) return at;
    return nullptr;
}

}  // namespace elision_detail

// Every shown text of a button that is elided. Under an open popup only the popups' own
// buttons are looked at; `only`, when given, is such a layer too. The walk is its own: a text in
// a layer drawn through an effect (a rounded clip) counts as shown.
inline std::vector<Elision> findElidedButtonTexts(QQuickWindow* window,
                                                  QQuickItem* only = nullptr) {
    using namespace cover_detail;
    QQuickItem* root = window->contentItem();
    QQuickItem* popups = nullptr;
    for (QQuickItem* child : root->childItems())
        if (child->inherits("QQuickOverlay") && child->isVisible()) {
            for (QQuickItem* p : child->childItems())
                if (p->isVisible()) popups = child;
        }
    std::vector<Elision> out;
    std::function<void(QQuickItem*, QRectF, qreal)> visit = [&](QQuickItem* item, QRectF clip,
                                                                qreal opacity) {
        if (!item->isVisible()) return;
        opacity *= item->opacity();
        if (opacity < 0.3) return;
        const QRectF rect = item->mapRectToScene(item->boundingRect());
        if (clips(item)) clip = clip.intersected(rect);
        if (isText(item) && !rect.intersected(clip).isEmpty() &&
            (!popups || isWithin(item, popups)) && (!only || isWithin(item, only)) &&
            !shownText(item).trimmed().isEmpty() && item->property("truncated").toBool()) {
            if (QQuickItem* button = elision_detail::buttonAround(item))
                out.push_back({item, button});
        }
        for (QQuickItem* child : item->childItems()) visit(child, clip, opacity);
    };
    visit(root, root->mapRectToScene(root->boundingRect()), 1.0);
    return out;
}

}  // namespace quillarene::test
