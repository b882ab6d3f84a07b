/*
 * Turns key presses on a control into a press signal or a move of focus within its group, and
 * keeps the focused control scrolled into view. For an arrow, take collects the group's members,
 * sorts them into lines by their place on screen and picks a target; if there is none, it scrolls
 * the group and looks again. Members and places are computed anew for each key, since scrolling
 * and layout change them. Gaining focus triggers the scrolling that reveals the control through
 * all the flickables around it.
 */
#include "ui/controls/press_keys.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace quillarene {

namespace {

bool isPressKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

bool isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Goes by class name, so types derived from Flickable, such as ListView and GridView, match as
// well.
bool isFlickable(const QQuickItem* item) { return item->inherits("QQuickFlickable"); }

// Scene coordinates make items with different parents comparable.
QRectF placeOf(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The range a flickable's position takes along one axis, its margins included.
std::pair<double, double> travelOf(QQuickItem* flickable, bool vertical) {
    auto num = [flickable](const char* name) { return flickable->property(name).toDouble(); };
    const double origin = num(vertical ? "originY" : "originX");
    const double content = num(vertical ? "contentHeight" : "contentWidth");
    const double view = vertical ? flickable->height() : flickable->width();
    const double before = num(vertical ? "topMargin" : "leftMargin");
    const double after = num(vertical ? "bottomMargin" : "rightMargin");
    const double low = origin - before;
    // With origin 0, content 1000, view 400 and margins of 10, the range is -10 to 610. The max
    // covers content shorter than the view: the range then shrinks to one point instead of turning
    // round, which std::clamp would not allow.
    return {low, std::max(low, origin + content - view + after)};
}

// Moves one axis of a Flickable so that [low, high] of its content shows, with a margin that
// also shows a lifted card's focus ring.
void reveal(QQuickItem* flickable, bool vertical, double low, double high) {
    constexpr double kMargin = 12;
    const char* position = vertical ? "contentY" : "contentX";
    const double view = vertical ? flickable->height() : flickable->width();
    const auto [first, last] = travelOf(flickable, vertical);
    const double now = flickable->property(position).toDouble();
    double wanted = now;
    // An item too large for the view with its margins is aligned at its start, as is one that
    // begins before the view. Otherwise the view moves just far enough: at position 0 with a view
    // of 300, an item from 280 to 340 gives 340 + 12 - 300 = 52. An item already in view leaves
    // the position alone.
    if (high - low + 2 * kMargin >= view || low - kMargin < now)
        wanted = low - kMargin;
    else if (high + kMargin > now + view)
        wanted = high + kMargin - view;
    wanted = std::clamp(wanted, first, last);
    if (wanted != now) flickable->setProperty(position, wanted);
}

// Items in reading order, line by line.
QList<QList<QQuickItem*>> linesOf(const QList<QQuickItem*>& items, bool rightToLeft) {
    struct Placed {
        QQuickItem* item;
        QRectF at;
    };
    QList<Placed> placed;
    for (QQuickItem* item : items) placed.append({item, placeOf(item)});
    // Sorting by vertical centre brings the items of a line next to each other, so the loop below
    // need only look at the last line.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.at.center().y() < b.at.center().y();
    });
    // Each centre has to lie within the other's height. An item from 0 to 100 and one from 0 to 20
    // do not share a line, as 50 is outside the second.
    auto sharesLine = [](const QRectF& a, const QRectF& b) {
        return a.center().y() >= b.top() && a.center().y() <= b.bottom() &&
               b.center().y() >= a.top() && b.center().y() <= a.bottom();
    };
    QList<QList<Placed>> lines;
    for (const Placed& p : placed) {
        // Compared with the first item of the line, not the latest, so a row of items each a
        // little lower than the one before cannot run on as one endless line.
        if (lines.isEmpty() || !sharesLine(lines.last().first().at, p.at))
            lines.append(QList<Placed>());
        lines.last().append(p);
    }
    QList<QList<QQuickItem*>> out;
    for (QList<Placed>& line : lines) {
        std::stable_sort(line.begin(), line.end(), [rightToLeft](const Placed& a, const Placed& b) {
            return rightToLeft ? a.at.center().x() > b.at.center().x()
                               : a.at.center().x() < b.at.center().x();
        });
        QList<QQuickItem*> items;
        for (const Placed& p : line) items << p.item;
        out << items;
    }
    return out;
}

}  // namespace

void PressKeys::setControl(QQuickItem* control) {
    if (control_ == control) return;
    // Without this the former control would go on calling onFocus.
    QObject::disconnect(focusWatch_);
    control_ = control;
    if (control_)
        focusWatch_ = connect(control_, &QQuickItem::activeFocusChanged, this, &PressKeys::onFocus);
    emit changed();
}

void PressKeys::setGroup(QQuickItem* group) {
    if (group_ == group) return;
    group_ = group;
    emit changed();
}

void PressKeys::setArmed(bool armed) {
    if (armed_ == armed) return;
    armed_ = armed;
    emit changed();
}

void PressKeys::setMirrored(bool mirrored) {
    if (mirrored_ == mirrored) return;
    mirrored_ = mirrored;
    emit changed();
}

// Returns whether the key was used up. An arrow is refused when there is no group or the control
// is not among its members, for instance because it is hidden.
bool PressKeys::take(int key, bool autoRepeat) {
    if (isPressKey(key)) {
        // A held key or an unarmed control emits nothing, yet the key still counts as taken.
        if (!autoRepeat && armed_) emit pressed();
        return true;
    }
    if (!group_ || !control_ || !isArrow(key)) return false;
    const QList<QQuickItem*> all = members(group_, mirrored_);
    if (!all.contains(control_)) return false;
    // A list that builds its rows as they come into view is scrolled on until the next row
    // is there.
    const bool forwards = key == Qt::Key_Down || (key == Qt::Key_Left && mirrored_) ||
                          (key == Qt::Key_Right && !mirrored_);
    const bool across = key == Qt::Key_Left || key == Qt::Key_Right;
    QQuickItem* to = nullptr;
    // A target is missing only at a grid's edge or when the control is the sole member, since a
    // single line wraps round. Each round scrolls by the control's own size; the loop ends early
    // once the group cannot scroll further.
    for (int tries = 0; tries < 4; ++tries) {
        to = arrowTarget(control_, group_, key, mirrored_);
        if (to) break;
        const double step = across ? control_->width() : control_->height();
        if (!scrollOn(group_, step, forwards, mirrored_)) break;
    }
    if (to) {
        to->forceActiveFocus(Qt::TabFocusReason);
        return true;
    }
    // At a grid's edge the arrow goes nowhere, and no list around moves instead.
    return linesOf(all, mirrored_).size() > 1;
}

void PressKeys::onFocus() {
    // The signal also comes when focus is lost, which must not scroll anything.
    if (control_ && control_->hasActiveFocus()) bringIntoView(control_);
}

// Carries out pending layout now instead of before the next frame, so that the places read
// afterwards are current. A parent goes before its children, because its layout can add or move
// them.
void PressKeys::settle(QQuickItem* item) {
    if (!item) return;
    // Only what places others: a text's own polish would lay its text out again.
    if (item->inherits("QQuickBasePositioner") || item->inherits("QQuickItemView") ||
        item->inherits("QQuickLayout"))
        item->ensurePolished();
    for (QQuickItem* child : item->childItems()) settle(child);
}

QList<QQuickItem*> PressKeys::members(QQuickItem* group, bool rightToLeft) {
    settle(group);
    QList<QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            // Skipping a hidden or disabled item leaves out everything inside it too.
            if (!child->isVisible() || !child->isEnabled()) continue;
            // An item that is no tab stop is treated as a container and searched. A tab stop is
            // not entered, whether it belongs to this group or not.
            if (!child->activeFocusOnTab()) {
                walk(child);
                continue;
            }
            // Only controls whose own group property names this very item count, which keeps those
            // of a nested group out.
            if (child->property("group").value<QQuickItem*>() == group) out << child;
        }
    };
    if (group) walk(group);
    return inReadingOrder(out, rightToLeft);
}

QList<QQuickItem*> PressKeys::inReadingOrder(const QList<QQuickItem*>& items, bool rightToLeft) {
    QList<QQuickItem*> out;
    for (const QList<QQuickItem*>& line : linesOf(items, rightToLeft)) out << line;
    return out;
}

QQuickItem* PressKeys::arrowTarget(QQuickItem* from, QQuickItem* group, int key, bool rightToLeft) {
    if (!isArrow(key)) return nullptr;
    // Members come back as one flat list, so they are split into lines again here; up and down
    // need the lines, the other moves the flat order.
    const QList<QList<QQuickItem*>> lines = linesOf(members(group, rightToLeft), rightToLeft);
    QList<QQuickItem*> flat;
    qsizetype lineOf = -1;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (lines[l].contains(from)) lineOf = l;
        flat << lines[l];
    }
    // A lone member has no target, which lets take scroll for more.
    if (lineOf < 0 || flat.size() < 2) return nullptr;
    const qsizetype at = flat.indexOf(from);
    const bool forwards = key == Qt::Key_Down || (key == Qt::Key_Left && rightToLeft) ||
                          (key == Qt::Key_Right && !rightToLeft);
    // In the wrap below, adding the size before the remainder keeps the index from going negative:
    // from 0 back in a list of 5 gives 4.
    const qsizetype step = forwards ? 1 : -1;
    // One line: every arrow steps along it, and round.
    if (lines.size() == 1) return flat[(at + step + flat.size()) % flat.size()];
    // A grid: along the reading order, or to the nearest of the next line up or down.
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Stepping past the end of a line goes on to the next line, but the first and last items
        // do not wrap.
        const qsizetype to = at + step;
        return to >= 0 && to < flat.size() ? flat[to] : nullptr;
    }
    const qsizetype line = lineOf + step;
    if (line < 0 || line >= lines.size()) return nullptr;
    const double x = placeOf(from).center().x();
    QQuickItem* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (QQuickItem* item : lines[line]) {
        const double d = std::abs(placeOf(item).center().x() - x);
        // The strict comparison lets the earlier item in reading order win a tie.
        if (d < best) {
            best = d;
            nearest = item;
        }
    }
    return nearest;
}

void PressKeys::bringIntoView(QQuickItem* item) {
    if (!item) return;
    // Goes through all ancestors, inner ones first. The rectangle is measured anew for each
    // flickable, so an outer one sees where the item ended up after the inner one moved.
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!isFlickable(up)) continue;
        auto* content = up->property("contentItem").value<QQuickItem*>();
        if (!content) continue;
        // Content coordinates are those of contentX and contentY, so reveal can compare them
        // directly.
        const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        auto num = [up](const char* name) { return up->property(name).toDouble(); };
        if (num("contentHeight") > up->height()) reveal(up, true, r.top(), r.bottom());
        if (num("contentWidth") > up->width()) reveal(up, false, r.left(), r.right());
    }
}

void PressKeys::scrollToEdge(QQuickItem* list, bool end, bool rightToLeft) {
    // The far end of a list that builds its rows is only an estimate until they are built.
    constexpr int kTries = 4;
    // The huge step is cut to the edge by the clamp in scrollOn, and a quarter of the largest
    // double stays finite when added to a position. Each pass goes to the edge as known by then,
    // and a pass that moves nothing ends the loop.
    for (int i = 0; i < kTries; ++i)
        if (!scrollOn(list, std::numeric_limits<double>::max() / 4, end, rightToLeft)) return;
}

// Returns true only if the list moved, which is what ends the callers' loops.
bool PressKeys::scrollOn(QQuickItem* list, double step, bool forwards, bool rightToLeft) {
    if (!list || !isFlickable(list) || step <= 0) return false;
    auto num = [list](const char* name) { return list->property(name).toDouble(); };
    // A list that overflows both ways scrolls vertically; one that overflows neither way is
    // refused.
    const bool vertical = num("contentHeight") > list->height();
    if (!vertical && num("contentWidth") <= list->width()) return false;
    const char* position = vertical ? "contentY" : "contentX";
    const auto [first, last] = travelOf(list, vertical);
    // Right to left a horizontal list goes on towards its left.
    const bool up = vertical || !rightToLeft ? forwards : !forwards;
    const double now = num(position);
    const double wanted = std::clamp(now + (up ? step : -step), first, last);
    // Less than half a unit counts as already being at the edge.
    if (std::abs(wanted - now) < 0.5) return false;
    list->setProperty(position, wanted);
    // Lays out the rows for the new position before the caller looks for a target or measures the
    // range again.
    settle(list);
    return true;
}

}  // namespace quillarene
