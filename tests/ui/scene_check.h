#pragma once

// Checks shared by the scene tests: the fast path drawn by a SceneView in a real window at any
// moment, set through the clock's time source, and the measure that compares it with the
// QPainter reference.

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "support/fake_clock.h"
#include "support/wait.h"
#include "ui/scenes/scene_painter.h"
#include "ui/scenes/scene_view.h"
#include "ui/style/scene_clock.h"

namespace quillarene::test {

// One window holding one SceneView on a clock whose time the test sets.
class SceneRender {
public:
    SceneRender() : clock_(fake_) {
        clock_.setTimeSource([this] { return t_; });
    }

    // The fast path of scene `index` at `size` and time t, as the window shows it.
    QImage render(int index, QSize size, double t) {
        t_ = t;
        // A window of its own per size: a resize reaches the display asynchronously.
        if (!window_ || window_->size() != size) {
            window_.reset();
            window_ = std::make_unique<QQuickWindow>();
            window_->setColor(Qt::black);
            window_->resize(size);
            view_ = new SceneView(window_->contentItem());
            view_->setClock(&clock_);
            view_->setSize(QSizeF(size));
            window_->show();
            QTest::qWaitForWindowExposed(window_.get());
        }
        view_->setScene(index);
        emit clock_.ticked();  // the view reads the time on a tick
        return window_->grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    SceneView* view() const { return view_; }
    SceneClock& clock() { return clock_; }

private:
    FakeClock fake_;
    SceneClock clock_;
    double t_ = 0;
    std::unique_ptr<QQuickWindow> window_;
    SceneView* view_ = nullptr;
};

// The QPainter reference of scene `index` (a painter of its own, not on any clock).
inline QImage referenceScene(int index, QSize size, double t) {
    return kScenes[sceneIndex(index)].build(nullptr)->reference(size, t).convertToFormat(
        QImage::Format_RGB32);
}

// Mean absolute difference of the colour channels, in 0..255 units (the images must be of
// one size; a mismatch reads 255).
inline double meanAbsDiff(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) +
                   std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

// The largest difference of one colour channel, in 0..255 units (255 for a size mismatch).
inline int worstChannelDiff(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Keeps a picture in the build folder's gallery/.
inline void saveToGallery(const QImage& image, const QString& file) {
    const QString dir = QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + file);
}

// "scene-neon-city-1920-t7.5.png"
inline QString sceneGalleryName(int index, QSize size, double t) {
    return QStringLiteral("scene-%1-%2-t%3.png")
        .arg(QString::fromLatin1(kScenes[sceneIndex(index)].name))
        .arg(size.width())
        .arg(t);
}

}  // namespace quillarene::test
