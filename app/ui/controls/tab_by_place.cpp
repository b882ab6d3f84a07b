/*
 * Takes Tab and Shift+Tab from the window before its items see them and moves the focus through
 * the area by place. An event filter follows the area to whichever window holds it. For each key,
 * next() picks the target from a freshly read list of stops, scrolling when that list runs out.
 * When it finds no target, the key goes on to the window untouched.
 */
#include "ui/controls/tab_by_place.h"

#include <QKeyEvent>
#include <functional>

#include "ui/controls/press_keys.h"

namespace quillarene {

namespace {

bool shown(const QQuickItem* item) { return item->isVisible() && item->isEnabled(); }

// The stops inside a stop, in the window's order.
void innerStops(QQuickItem* stop, QList<QQuickItem*>& out) {
    for (QQuickItem* child : stop->childItems()) {
        // A hidden or disabled child is skipped with everything below it.
        if (!shown(child)) continue;
        if (child->activeFocusOnTab()) out << child;
        innerStops(child, out);
    }
}

// How many times a list scrolls on, by the size of the stop the keys are at, to build its next row.
constexpr int kScrollTries = 4;

}  // namespace

TabByPlace::~TabByPlace() {
    if (window_) window_->removeEventFilter(this);
}

void TabByPlace::setArea(QQuickItem* area) {
    if (area_ == area) return;
    QObject::disconnect(windowWatch_);
    // The old area's connection goes first, or its later window changes would move the filter. The
    // direct watch() call is needed because windowChanged reports later changes, not the present
    // window.
    area_ = area;
    if (area_) windowWatch_ = connect(area_, &QQuickItem::windowChanged, this, &TabByPlace::watch);
    watch(area_ ? area_->window() : nullptr);
    emit changed();
}

void TabByPlace::setMirrored(bool mirrored) {
    if (mirrored_ == mirrored) return;
    mirrored_ = mirrored;
    emit changed();
}

void TabByPlace::watch(QQuickWindow* window) {
    if (window_ == window) return;
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
}

QList<QQuickItem*> TabByPlace::stops() const {
    if (!area_) return {};
    PressKeys::settle(area_);
    QList<QQuickItem*> outer;
    // Stops the descent at each stop it finds. Inner stops are added after the sort, so they
    // follow their own stop rather than being sorted among its neighbours by position.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (!shown(child)) continue;
            if (child->activeFocusOnTab())
                outer << child;
            else
                walk(child);
        }
    };
    walk(area_);
    QList<QQuickItem*> out;
    for (QQuickItem* stop : PressKeys::inReadingOrder(outer, mirrored_)) {
        out << stop;
        innerStops(stop, out);
    }
    return out;
}

QQuickItem* TabByPlace::next(QQuickItem* from, bool forwards) {
    if (!area_ || !area_->isVisible()) return nullptr;
    const bool inside = from && from != area_ && area_->isAncestorOf(from);
    if (!inside) {
        // Entering: at the first stop, the list scrolled to its start, or backwards at the
        // last one, the list scrolled to its end.
        QQuickItem* natural = from ? from->nextItemInFocusChain(forwards) : nullptr;
        // Steps in just when the window's own chain would enter the area next; otherwise the key
        // is left to that chain.
        if (!natural || !area_->isAncestorOf(natural)) return nullptr;
        PressKeys::scrollToEdge(area_, !forwards, mirrored_);
        const QList<QQuickItem*> all = stops();
        if (all.isEmpty()) return nullptr;
        return forwards ? all.first() : all.last();
    }
    // The focus may lie on an item inside a stop, so this climbs to the nearest listed one.
    // Reaching the area or the root without a match leaves the key to the window.
    QQuickItem* stop = from;
    QList<QQuickItem*> all = stops();
    while (stop && stop != area_ && !all.contains(stop)) stop = stop->parentItem();
    if (!stop || stop == area_) return nullptr;
    const double step = stop->height();
    for (int tries = 0;; ++tries) {
        // With five stops and the keys on the last, forwards gives 5, which is out of range: the
        // list scrolls by one stop's height and is read again, at most four times.
        const qsizetype at = all.indexOf(stop) + (forwards ? 1 : -1);
        if (at >= 0 && at < all.size()) return all[at];
        if (tries == kScrollTries || !PressKeys::scrollOn(area_, step, forwards, mirrored_)) break;
        all = stops();
    }
    // Leaving: the window's chain from here, past everything inside the area.
    QQuickItem* it = from;
    // The bound ends the walk should the chain loop without coming back to where it began.
    for (int guard = 0; guard < 4096; ++guard) {
        it = it->nextItemInFocusChain(forwards);
        if (!it || it == from) return nullptr;
        if (it != area_ && !area_->isAncestorOf(it)) return it;
    }
    return nullptr;
}

// Called after the focus has moved, so stops() includes those the landing brought out. Without the
// check on `from`, Shift+Tab from an inner stop to its card would be sent back inside, and the
// keys could not leave the card backwards.
void TabByPlace::settleBackwards(QQuickItem* landed, QQuickItem* from) const {
    // From its own stop back onto it: the stop itself.
    if (from && landed->isAncestorOf(from)) return;
    QQuickItem* last = nullptr;
    for (QQuickItem* stop : stops())
        if (landed->isAncestorOf(stop)) last = stop;
    if (last) last->forceActiveFocus(Qt::BacktabFocusReason);
}

bool TabByPlace::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::KeyPress) return false;
    auto* press = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored, while Ctrl, Alt or Meta with Tab passes through to the window.
    const Qt::KeyboardModifiers others =
        press->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (others != Qt::NoModifier) return false;
    const bool tab = press->key() == Qt::Key_Tab && !(press->modifiers() & Qt::ShiftModifier);
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held, so both forms count.
    const bool backtab = press->key() == Qt::Key_Backtab ||
                         (press->key() == Qt::Key_Tab && (press->modifiers() & Qt::ShiftModifier));
    if (!tab && !backtab) return false;
    QQuickItem* from = window_->activeFocusItem();
    QQuickItem* to = next(from, tab);
    if (!to) return false;
    const bool into = area_->isAncestorOf(to);
    to->forceActiveFocus(tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (backtab && into) settleBackwards(to, from);
    return true;
}

}  // namespace quillarene
