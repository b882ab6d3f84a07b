/*
 * Shows one toast at a time over the window that holds the given item. A new toast first removes
 * the one on show, then builds its view from QML and hangs it on the window's content item.
 */
#include "ui/controls/toast.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include "ui/style/qml_files.h"

namespace quillarene {

namespace {

void removeView(QQuickItem* view) {
    // Deletion waits for the event loop, so a view may be dismissed from its own handler.
    view->setProperty("active", false);  // stops its timer and animations
    view->setVisible(false);
    view->setParentItem(nullptr);
    view->deleteLater();
}

}  // namespace

Toast& Toast::instance() {
    static Toast* toast = new Toast;
    return *toast;
}

void Toast::show(QQuickItem* context, const QString& message) {
    showKind(context, message, int(ToastKind::error));
}

void Toast::showKind(QQuickItem* context, const QString& message, int kind) {
    // This runs before the context is checked, so a call without a usable context still takes down
    // the old toast.
    if (shown_) {
        QQuickItem* old = shown_;
        shown_.clear();
        removeView(old);
    }
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow* window = context ? context->window() : nullptr;
    if (!engine || !window) return;
    QQuickItem* overlay = window->contentItem();
    QQmlComponent component(engine, qmlModuleFile(QStringLiteral("ToastView.qml")));
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("message"), message}, {QStringLiteral("kind"), kind}},
        engine->rootContext());
    auto* view = qobject_cast<QQuickItem*>(made);
    if (!view) {
        qWarning("toast: %s", qPrintable(component.errorString()));
        delete made;
        return;
    }
    // The QObject parent owns the view and deletes it with the window's content; the parent item
    // makes it appear there.
    view->setParent(overlay);
    view->setParentItem(overlay);
    view->setZ(2'000'000);  // above popups too
    shown_ = view;
}

void Toast::dismiss(QQuickItem* view) {
    if (!view) return;
    // Dismissing an older view leaves the record of the current one alone.
    if (shown_ == view) shown_.clear();
    removeView(view);
}

}  // namespace quillarene
