#pragma once

#include <QQuickItem>
#include <memory>

struct mpv_handle;

namespace quillarene {

class TrailerRenderer;

// Draws the frames of a libmpv handle through its software render API, so it works on every
// scene-graph backend. One thread of the item's own creates the render context, renders every
// frame into memory and frees the context: all render calls stay on that thread and none of
// them waits for a frame's display time. The frames fill the item, letterboxed on black.
class TrailerVideoItem : public QQuickItem {
    Q_OBJECT
public:
    explicit TrailerVideoItem(QQuickItem* parent = nullptr);
    ~TrailerVideoItem() override;

    // Creates the render context for the handle; false when libmpv refuses it.
    bool bind(mpv_handle* mpv);
    // Frees the render context and ends the thread. The handle may be destroyed after this.
    void unbind();
    bool bound() const { return renderer_ != nullptr; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void pushTargetSize();

    std::unique_ptr<TrailerRenderer> renderer_;
    quint64 shownFrame_ = 0;
};

}  // namespace quillarene
