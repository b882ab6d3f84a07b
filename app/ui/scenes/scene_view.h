#pragma once

#include <QPointer>
#include <QQuickItem>
#include <atomic>
#include <memory>

#include "ui/scenes/backdrop_overlay.h"
#include "ui/scenes/scene_painter.h"
#include "ui/scenes/scene_set.h"

namespace quillarene {

class SceneClock;

// A full-area animated scene: QML element `SceneView { scenes: set; scene: 2 }` (or
// `clock: c; scene: 2`, which builds a painter of its own). Still layers are textures baked
// once per size; the moving parts are rebuilt as geometry on each tick of the clock, and only
// while the item is shown: invisible (itself or an ancestor), fully transparent or outside a
// window, it asks for no frames at all.
class SceneView : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(quillarene::SceneSet* scenes READ scenes WRITE setScenes NOTIFY scenesChanged)
    Q_PROPERTY(quillarene::SceneClock* clock READ clock WRITE setClock NOTIFY clockChanged)
    Q_PROPERTY(int scene READ scene WRITE setScene NOTIFY sceneChanged)
    // Drawn under a backdrop's overlay: the view applies it to its own pixels.
    Q_PROPERTY(
        quillarene::BackdropOverlay* overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    // Scene-graph updates so far (tests and the bench count them).
    Q_PROPERTY(int frames READ frames)
public:
    explicit SceneView(QQuickItem* parent = nullptr);
    ~SceneView() override;

    SceneSet* scenes() const { return scenes_; }
    void setScenes(SceneSet* set);
    // The set's clock unless one is given.
    SceneClock* clock() const;
    void setClock(SceneClock* clock);
    int scene() const { return scene_; }
    void setScene(int index);
    int frames() const { return frames_.load(); }
    BackdropOverlay* overlay() const { return overlay_; }
    void setOverlay(BackdropOverlay* overlay);

    // The painter drawn now (the set's, or the view's own), null before one is known.
    const ScenePainter* painter() const;
    // Shown on screen: visible, not fully transparent, in a window.
    bool shown() const;

signals:
    void scenesChanged();
    void clockChanged();
    void sceneChanged();
    void overlayChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void releaseResources() override;

private:
    void follow();
    void tick();
    void refresh();

    QPointer<SceneSet> scenes_;
    QPointer<SceneClock> clock_;
    QPointer<BackdropOverlay> overlay_;
    QMetaObject::Connection overlayWatch_;
    QMetaObject::Connection tickConnection_;
    std::unique_ptr<ScenePainter> own_;
    int ownScene_ = -1;
    int scene_ = 0;
    double t_ = 0;
    std::atomic<int> frames_ = 0;
    SceneFrame frame_;
};

}  // namespace quillarene
