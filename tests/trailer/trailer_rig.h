#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariantMap>
#include <memory>

#include "clip_server.h"
#include "clips.h"
#include "features/trailer/trailer_form.h"
#include "features/trailer/trailer_surface.h"
#include "support/fake_clock.h"
#include "ui/scene.h"

namespace quillarene::test {

// A window holding one trailer view in a slot that can be emptied and filled again (as the
// detail page does when another media slot is selected), with the libmpv surface installed
// over a fake clock and clips served on loopback.
inline const QByteArray kTrailerScene = R"(
import QtQuick
import QtQuick.Window
import Quillarene

Window {
    width: 640
    height: 360
    color: "black"
    property alias slotActive: slot.active
    Loader {
        id: slot
        objectName: "slot"
        anchors.fill: parent
        sourceComponent: TrailerView { objectName: "view" }
    }
}
)";

struct TrailerRig {
    explicit TrailerRig(bool engine = true) : server(Clips::get().folder) {
        if (engine)
            setTrailerSurfaceBuilder(
                trailerVideoSurface(clock, {cache.filePath(QStringLiteral("trailers")),
                                            {{"ao", "null"}, {"audio-fallback-to-null", "yes"}}}));
        else
            setTrailerSurfaceBuilder({});
        scene = std::make_unique<Scene>(kTrailerScene, 200);
    }
    ~TrailerRig() {
        scene.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setTrailerSurfaceBuilder({});
    }

    QQuickItem* view() const { return scene->find(QStringLiteral("view")); }
    TrailerForm* form() const {
        QQuickItem* v = view();
        return v ? v->property("form").value<TrailerForm*>() : nullptr;
    }
    TrailerSurfaceHost* host() const {
        return qobject_cast<TrailerSurfaceHost*>(
            Scene::findItem(view(), QStringLiteral("trailer-surface")));
    }
    TrailerPlayer* player() const {
        auto* surface = host() ? qobject_cast<TrailerVideoSurface*>(host()->surface()) : nullptr;
        return surface ? surface->player() : nullptr;
    }
    bool overlayShown() const {
        QQuickItem* overlay = Scene::findItem(view(), QStringLiteral("trailer-play"));
        return overlay && overlay->isVisible();
    }

    void setTrailer(const QVariantMap& trailer) {
        view()->setProperty("trailer", trailer);
        QCoreApplication::processEvents();
    }
    void play(const QVariantMap& trailer) {
        setTrailer(trailer);
        form()->play();
        QCoreApplication::processEvents();
    }
    void setSlot(bool active) {
        scene->root->setProperty("slotActive", active);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QRgb centre() const {
        const QImage image = scene->window->grabWindow();
        return image.pixel(image.width() / 2, image.height() / 2);
    }
    bool centreNear(const QColor& colour, int within = 20) const {
        const QRgb at = centre();
        return std::abs(qRed(at) - colour.red()) <= within &&
               std::abs(qGreen(at) - colour.green()) <= within &&
               std::abs(qBlue(at) - colour.blue()) <= within;
    }

    FakeClock clock;
    QTemporaryDir cache;
    ClipServer server;
    std::unique_ptr<Scene> scene;
};

// The visible item tree under an item, one line per item, for the gallery next to its picture.
inline void dumpItems(QQuickItem* item, QTextStream& out, int depth = 0) {
    if (!item || !item->isVisible()) return;
    out << QString(depth * 2, QLatin1Char(' ')) << item->metaObject()->className();
    if (!item->objectName().isEmpty()) out << " \"" << item->objectName() << '"';
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    out << " [" << box.x() << ',' << box.y() << ' ' << box.width() << 'x' << box.height() << ']';
    if (item->opacity() < 1) out << " opacity=" << item->opacity();
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty()) out << " text=\"" << text.toString() << '"';
    out << '\n';
    for (QQuickItem* child : item->childItems()) dumpItems(child, out, depth + 1);
}

// The window's picture and its item tree under the build folder's gallery/.
inline void galleryShot(Scene& scene, const QString& name) {
    scene.grab(name + QStringLiteral(".png"));
    QFile file(QStringLiteral(QUILLARENE_UI_OUT_DIR "/gallery/") + name + QStringLiteral(".txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&file);
    dumpItems(scene.window->contentItem(), out);
}

inline QVariantMap mp4Trailer(const QString& address) {
    return {{QStringLiteral("name"), QStringLiteral("clip")}, {QStringLiteral("mp4"), address}};
}

}  // namespace quillarene::test
