#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace quillarene {

// Collects the QML engine's garbage once a torn-down screen is gone, and hands the freed heap
// back: a screen leaves thousands of dead bindings and wrappers, and left to the collector's
// own pace their sweep lands later, in the middle of a quiet view such as the session chip.
class ScreenSweep : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The screen shown now; when it is replaced, the old one is swept after it is destroyed.
    Q_PROPERTY(QQuickItem* screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(int sweeps READ sweeps NOTIFY swept)
public:
    using QObject::QObject;

    QQuickItem* screen() const { return screen_; }
    void setScreen(QQuickItem* screen);
    int sweeps() const { return sweeps_; }

signals:
    void screenChanged();
    void swept();

private:
    void sweep();

    QPointer<QQuickItem> screen_;
    int sweeps_ = 0;
};

}  // namespace quillarene
