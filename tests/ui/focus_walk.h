#pragma once

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <string>

namespace quillarene::test {

// The name a keyboard walk gives the item that holds the keys: its own object name, or, for
// the inner part of a kit control (a field's input, a slider row's slider) or an item without a
// name, the name of the nearest named item around it; the type's name when nothing around it is
// named.
inline QString focusName(QQuickItem* item) {
    if (!item) return QStringLiteral("<none>");
    static const QStringList kParts = {QStringLiteral("fieldInput"), QStringLiteral("otpInput"),
                                       QStringLiteral("slider")};
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        const QString name = at->objectName();
        if (!name.isEmpty() && !kParts.contains(name)) return name;
    }
    return QStringLiteral("<%1>").arg(QString::fromLatin1(item->metaObject()->className()));
}

// Presses one key at the window, as a keyboard user does, and lets its work run.
inline void pressKey(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(window, key, modifiers);
    QCoreApplication::processEvents();
}

// One step of the Tab chain: Tab, or Shift+Tab backwards.
inline void stepTab(QQuickWindow* window, bool backwards = false) {
    if (backwards)
        pressKey(window, Qt::Key_Backtab, Qt::ShiftModifier);
    else
        pressKey(window, Qt::Key_Tab);
}

// Walks the Tab chain from the item that holds the keys once round, with Tab or Shift+Tab:
// the names of the items stopped at, in order, ending with the one it started from (or, when
// that one is no stop, such as a dialog that took the keys, with the last before the first
// came round again). A walk
// that has not come round after `limit` steps ends there.
inline QStringList walkTabs(QQuickWindow* window, bool backwards = false, int limit = 80) {
    QStringList names;
    QQuickItem* start = window->activeFocusItem();
    QQuickItem* first = nullptr;
    for (int i = 0; i < limit; ++i) {
        stepTab(window, backwards);
        QQuickItem* now = window->activeFocusItem();
        names << focusName(now);
        // Without a holder that is itself a stop, the round ends where it began.
        if (!start || start == window->contentItem() || !start->activeFocusOnTab()) {
            if (!first) {
                first = now;
            } else if (now == first) {
                names.removeLast();
                break;
            }
        } else if (now == start) {
            break;
        }
    }
    return names;
}

// Tabs forward until the named item holds the keys; false when a round never reaches it.
inline bool tabTo(QQuickWindow* window, const QString& name, int limit = 80) {
    for (int i = 0; i < limit; ++i) {
        if (focusName(window->activeFocusItem()) == name) return true;
        stepTab(window);
    }
    return focusName(window->activeFocusItem()) == name;
}

// A walk or a chain as one line ("a > b > c"), for comparisons that print what they compare.
inline std::string chain(const QStringList& names) {
    return names.join(QStringLiteral(" > ")).toStdString();
}

// The chain as a walk from `start` meets it: `order` turned round so that it begins after
// `start` and ends with it, or backwards.
inline QStringList roundFrom(const QStringList& order, const QString& start,
                             bool backwards = false) {
    QStringList list = order;
    if (backwards) std::reverse(list.begin(), list.end());
    const qsizetype at = list.indexOf(start);
    if (at < 0) return list;
    return list.mid(at + 1) + list.mid(0, at + 1);
}

}  // namespace quillarene::test
