#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace quillarene {

enum class ToastKind { success, error, info };

// The one transient message card at the bottom of a window. Showing a new toast removes the old
// one at once; a toast removes itself when its time is up. The card ignores the pointer, so
// clicks reach what lies beneath.
class Toast : public QObject {
    Q_OBJECT
public:
    static constexpr int kInMs = 300;
    static constexpr int kShownMs = 3200;
    static constexpr int kOutMs = 420;

    static Toast& instance();

    // An error toast over the window that holds `context`.
    Q_INVOKABLE void show(QQuickItem* context, const QString& message);
    Q_INVOKABLE void showKind(QQuickItem* context, const QString& message, int kind);
    // Called by a toast view at the end of its exit; removes it.
    Q_INVOKABLE void dismiss(QQuickItem* view);

    QQuickItem* shown() const { return shown_; }

private:
    QPointer<QQuickItem> shown_;
};

}  // namespace quillarene
