#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <initializer_list>
#include <memory>

#include "qml/qml_engine.h"
#include "support/wait.h"
#include "ui/style/palette_scope.h"

namespace quillarene::test {

// A window built from QML text that imports the Quillarene module. Both themes can be shown in
// turn; the dark one is restored after.
class Scene {
public:
    explicit Scene(const QByteArray& qml, int settleMs = 700) {
        AnimatedPaletteScope::application().show(ThemeId::hubDark);
        useQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/gallery/GalleryScene.qml")));
        root.reset(component.create());
        error = component.errorString();
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) return;
        window->show();
        exposed = QTest::qWaitForWindowExposed(window);
        settle(settleMs);
    }
    ~Scene() { AnimatedPaletteScope::application().show(ThemeId::hubDark); }

    bool ok() const { return window && exposed; }

    template <typename T = QQuickItem>
    T* find(const QString& name) const {
        return window ? qobject_cast<T*>(findItem(window->contentItem(), name)) : nullptr;
    }

    // Searches the visual tree: delegates made by a Repeater have no QObject parent.
    static QQuickItem* findItem(QQuickItem* from, const QString& name) {
        if (!from) return nullptr;
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* hit = findItem(child, name)) return hit;
        return nullptr;
    }

    void theme(ThemeId id) {
        AnimatedPaletteScope::application().show(id);
        settle();
    }

    // Lets animations run out and a few frames be drawn.
    void settle(int ms = 700) { spinFor(ms); }

    // Grabs the window and keeps the picture under the build folder's gallery/.
    QImage grab(const QString& file) {
        const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
        QDir().mkpath(dir);
        QImage image = window->grabWindow();
        image.save(dir + QLatin1Char('/') + file);
        return image;
    }

    // The window point at the centre of an item, or at a point of it.
    static QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    static QRectF sceneRect(QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    bool exposed = false;
    QString error;
};

// Types text into the window's focused item, one character at a time.
inline void typeText(QWindow* window, const QString& text) {
    for (QChar c : text) {
        const int key = c.isDigit() && c.unicode() < 128 ? Qt::Key_0 + (c.unicode() - '0')
                        : c.unicode() < 128              ? int(c.toUpper().unicode())
                                                         : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(window, &press);
        QGuiApplication::sendEvent(window, &release);
    }
    QCoreApplication::processEvents();
}

inline int gray(const QImage& image, QPointF at) {
    const qreal dpr = image.devicePixelRatio();
    return qGray(image.pixel(QPoint(int(at.x() * dpr), int(at.y() * dpr))));
}

inline int colourDistance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

// The largest colour distance between a pixel of `area` and the one `offset` from it: how far
// one drawing of a thing is from another drawn beside it.
inline int worstDistance(const QImage& image, const QRect& area, QPoint offset) {
    int worst = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            worst = std::max(worst, colourDistance(image.pixel(x, y),
                                                   image.pixel(x + offset.x(), y + offset.y())));
    return worst;
}

// Waits until every named picture item shows its picture, and past any fade.
inline bool picturesShowing(Scene& scene, std::initializer_list<const char*> names) {
    const bool shown = waitUntil(
        [&] {
            for (const char* name : names)
                if (!scene.find(name) || !scene.find(name)->property("showing").toBool())
                    return false;
            return true;
        },
        10000);
    spinFor(600);
    return shown;
}

}  // namespace quillarene::test
