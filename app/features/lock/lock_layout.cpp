#include "features/lock/lock_layout.h"

#include <QList>
#include <algorithm>

#include "ui/backdrops/clear_fit.h"

namespace quillarene {

LockLayout::LockLayout(QObject* parent) : QObject(parent) {
    // Worked out once the bindings have settled: an answer moves the content, which is an input
    // again, and a binding must not be written while it is being written.
    connect(this, &LockLayout::inputsChanged, this, [this] {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                update();
            },
            Qt::QueuedConnection);
    });
}

template <typename T>
void LockLayout::set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit inputsChanged();
}

void LockLayout::setArea(const QSizeF& size) { set(area_, size); }
void LockLayout::setContent(const QSizeF& size) { set(content_, size); }
void LockLayout::setNarrowestRow(qreal width) { set(narrowestRow_, width); }
void LockLayout::setForm(const QRectF& rect) { set(form_, rect); }
void LockLayout::setCompactSaving(qreal height) { set(compactSaving_, height); }
void LockLayout::setNotice(const QRectF& rect) { set(notice_, rect); }
void LockLayout::setCards(const QRectF& rect) { set(cards_, rect); }
void LockLayout::setCredit(const QRectF& rect) { set(credit_, rect); }

qreal LockLayout::scale() const {
    const qreal width = wide_ ? rowWidth_ : content_.width();
    return width > 0 ? fitted_.width() / width : 1;
}

void LockLayout::update() {
    const QRectF area(QPointF(0, 0), area_);
    const bool wide = area_.width() >= kWideWidth && area_.height() >= kWideHeight;
    // The form at its full size, whichever form it shows now: the choice does not move it.
    const qreal full = form_.height() + (compact_ ? compactSaving_ : 0);
    const bool compact = full * kLeastScale > area_.height();

    // The widths the content may take: one column, or the row as wide as it may be and then
    // narrower, down to what its columns need.
    QList<qreal> widths;
    const qreal widest = std::min(area_.width(), kWidestRow);
    if (!wide) {
        widths << content_.width();
    } else {
        widths << widest;
        const qreal narrowest = std::min(widest, narrowestRow_);
        for (int i = 1; i <= kRowSteps && narrowest < widest; ++i)
            widths << widest - (widest - narrowest) * i / kRowSteps;
    }

    // What the content keeps clear of, what gives way first left out first.
    struct Keep {
        bool cards;
        bool credit;
    };
    // The credit goes first: the cards tell of this PC itself (a game coming in, the agent's
    // own update), the credit only of the picture behind.
    const Keep keeps[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    auto fits = [](const QRectF& at, const QSizeF& block) {
        return at.width() >= kLeastScale * block.width() - 1e-6;
    };
    auto boxesOf = [&](Keep keep) {
        QList<QRectF> boxes{notice_};
        if (keep.cards) boxes << cards_;
        if (keep.credit) boxes << credit_;
        return boxes;
    };

    QRectF fitted;
    qreal row = widths.first();
    bool cards = false, credit = false, time = true, placed = false;
    if (content_.isEmpty()) {
        fitted = QRectF(area.center(), QSizeF(0, 0));
        placed = true;
    }
    for (const Keep keep : keeps) {
        if (placed) break;
        // The width that shows the content largest.
        qreal best = 0;
        for (const qreal width : widths) {
            const QSizeF block(width, content_.height());
            const QRectF at = clearFit(block, area, boxesOf(keep), kClearance);
            const qreal s = at.width() / width;
            if (!fits(at, block) || s <= best + 1e-6) continue;
            best = s;
            fitted = at;
            row = width;
            cards = keep.cards;
            credit = keep.credit;
            placed = true;
        }
    }
    if (!placed) {
        // The time blocks give way: the form stands alone, as large as it can.
        time = false;
        for (const Keep keep : keeps) {
            const QRectF at = clearFit(form_.size(), area, boxesOf(keep), kClearance);
            cards = keep.cards;
            credit = keep.credit;
            const qreal s = form_.width() > 0 ? at.width() / form_.width() : 1;
            fitted = QRectF(at.x() - form_.x() * s, at.y() - form_.y() * s, row * s,
                            content_.height() * s);
            if (fits(at, form_.size())) break;
        }
    }
    if (!wide) row = content_.width();

    // Every answer is stored before any is told, each on its own signal: a binding that reads
    // one is not woken by another.
    const qreal oldScale = scale();
    const bool changed[] = {wide != wide_,     row != rowWidth_,     compact != compact_,
                            fitted != fitted_, cards != cardsShown_, credit != creditShown_,
                            time != timeShown_};
    wide_ = wide;
    rowWidth_ = row;
    compact_ = compact;
    fitted_ = fitted;
    cardsShown_ = cards;
    creditShown_ = credit;
    timeShown_ = time;
    const bool scaled = scale() != oldScale;
    void (LockLayout::*const notifiers[])() = {
        &LockLayout::wideChanged,       &LockLayout::rowWidthChanged,
        &LockLayout::compactChanged,    &LockLayout::fittedChanged,
        &LockLayout::cardsShownChanged, &LockLayout::creditShownChanged,
        &LockLayout::timeShownChanged};
    for (int i = 0; i < 7; ++i)
        if (changed[i]) emit(this->*notifiers[i])();
    if (scaled) emit scaleChanged();
}

}  // namespace quillarene
