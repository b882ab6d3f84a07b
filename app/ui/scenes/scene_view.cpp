/*
 * Draws one scene of the backdrop as a Qt Quick item. Clock ticks, property changes and item
 * changes lead to a refresh that stores the time and asks for a repaint, but only while the item
 * can be seen. The paint step then compares painter, size and overlay with what the root node was
 * baked for, and redoes the still layers and sprites only if one differs. Live layers and the
 * rewritten parts of patched layers are renewed on every frame. Last, the painter's batches are
 * matched in order against the existing child nodes, so a steady scene reuses its nodes.
 */
#include "ui/scenes/scene_view.h"

#include <QQuickWindow>
#include <QSGTexture>
#include <algorithm>
#include <cmath>
#include <cstring>

#if QT_CONFIG(opengl)
#include <QOpenGLContext>
#endif

#include "ui/scenes/backdrop_overlay.h"
#include "ui/scenes/scene_gl_textures.h"
#include "ui/scenes/scene_nodes.h"
#include "ui/scenes/scene_tone.h"
#include "ui/style/scene_clock.h"

namespace quillarene {

namespace {

// Reads rows as QRgb, so a picture with an alpha channel must have 32 bits per pixel. It stops at
// the first pixel that is not opaque.
bool fullyOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return true;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) return false;
    }
    return true;
}

// In picture pixels. Smaller tiles would follow the edges of a shape more closely but give more
// quads.
constexpr int kTile = 32;

// Sorts the tiles of a still layer's picture (lying at `rect`) into opaque, mixed and empty.
void tile(const QImage& image, const QRectF& rect, SceneRootNode::Baked& into) {
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) return;
    // Item units per picture pixel, for turning tile corners into item positions.
    const double sx = rect.width() / w, sy = rect.height() / h;
    auto quad = [&](std::vector<SceneVertex>& out, int x0, int y0, int x1, int y1) {
        auto v = [&](int x, int y) {
            SceneVertex r{};
            r.x = float(rect.x() + x * sx);
            r.y = float(rect.y() + y * sy);
            r.u = float(double(x) / w);
            r.v = float(double(y) / h);
            // White at full alpha, so the texture's own colours come out unchanged.
            r.r = r.g = r.b = r.a = 255;
            return r;
        };
        // Four corners in order around the quad, written out as two triangles that share the
        // diagonal from the first to the third.
        const SceneVertex c[4] = {v(x0, y0), v(x1, y0), v(x1, y1), v(x0, y1)};
        for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(c[i]);
    };
    for (int ty = 0; ty < h; ty += kTile) {
        const int y1 = std::min(h, ty + kTile);
        // Runs of tiles of one kind along the row become one quad.
        int runStart = 0, runKind = -1;
        for (int tx = 0; tx <= w; tx += kTile) {
            int kind = -1;  // past the end
            if (tx < w) {
                const int x1 = std::min(w, tx + kTile);
                bool any = false, all = true;
                for (int y = ty; y < y1; ++y) {
                    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                    for (int x = tx; x < x1; ++x) {
                        const int a = qAlpha(line[x]);
                        any = any || a != 0;
                        all = all && a == 255;
                    }
                }
                // 2 is opaque, 1 mixed and 0 empty. A tile with alphas 0 and 255 has any set but
                // not all, so it counts as mixed and must be blended.
                kind = all ? 2 : any ? 1 : 0;
            }
            if (kind != runKind) {
                // A change of kind closes the run before it. Empty runs add no quad, so their
                // pixels cost nothing to draw.
                if (runKind == 2) quad(into.opaqueTiles, runStart, ty, tx, y1);
                if (runKind == 1) quad(into.mixedTiles, runStart, ty, tx, y1);
                runStart = tx;
                runKind = kind;
            }
        }
    }
}

// Whether a still batch is exactly the whole layer at `rect`.
bool wholeLayer(const SceneBatch& batch, const QRectF& rect) {
    // Two triangles are six vertices, so any other count means the layer was cut up or feathered.
    // The caller replaces the batch's quad with tiles on a match, which is why position has to
    // agree and not just size.
    if (batch.vertices.size() != 6) return false;
    float x0 = batch.vertices[0].x, x1 = x0, y0 = batch.vertices[0].y, y1 = y0;
    for (const SceneVertex& v : batch.vertices) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    // The edges are narrowed to float because the vertices are; compared as doubles, a fractional
    // edge would hardly ever match.
    return x0 == float(rect.left()) && x1 == float(rect.right()) && y0 == float(rect.top()) &&
           y1 == float(rect.bottom());
}

}  // namespace

// ---- SceneView -------------------------------------------------------------------------------

SceneView::SceneView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

SceneView::~SceneView() = default;

void SceneView::setScenes(SceneSet* set) {
    if (scenes_ == set) return;
    scenes_ = set;
    // Reconnects to the clock and stores its time before the signals go out, so listeners find the
    // view already switched. clockChanged is sent too, as clock() may read from the set.
    follow();
    emit scenesChanged();
    emit clockChanged();
}

// The old overlay is disconnected first, or its changes would go on repainting a view that no
// longer uses it.
void SceneView::setOverlay(BackdropOverlay* overlay) {
    if (overlay_ == overlay) return;
    disconnect(overlayWatch_);
    overlay_ = overlay;
    if (overlay_)
        overlayWatch_ = connect(overlay_, &BackdropOverlay::changed, this, [this] {
            // A change in the overlay needs only a repaint: the stored time stays, and the paint
            // step reads the new tone for itself.
            if (shown()) update();
        });
    emit overlayChanged();
    refresh();
}

// A clock set directly wins over the set's. Null is a valid answer, and callers check for it.
SceneClock* SceneView::clock() const {
    if (clock_) return clock_;
    return scenes_ ? scenes_->clock() : nullptr;
}

void SceneView::setClock(SceneClock* clock) {
    if (clock_ == clock) return;
    clock_ = clock;
    // The view's own painter was built on the old clock. It must go before follow(), because
    // refresh() keeps an existing painter that matches the scene number.
    own_.reset();
    follow();
    emit clockChanged();
}

void SceneView::setScene(int index) {
    // Wrapped before the comparison, so with five scenes asking for 5 while showing 0 counts as no
    // change.
    index = sceneIndex(index);
    if (scene_ == index) return;
    scene_ = index;
    refresh();
    emit sceneChanged();
}

// The set's painter comes first. The view's own is returned only if it was built for the current
// scene, otherwise null, on which the paint step draws nothing.
const ScenePainter* SceneView::painter() const {
    if (scenes_) return &scenes_->painter(scene_);
    return own_ && ownScene_ == scene_ ? own_.get() : nullptr;
}

// isVisible() already takes the parents into account, but opacity() reports each item's own value,
// so the chain is walked to find a parent faded to nothing.
bool SceneView::shown() const {
    if (!window() || !isVisible()) return false;
    for (const QQuickItem* item = this; item; item = item->parentItem())
        if (item->opacity() <= 0) return false;
    return true;
}

// Must run whenever the result of clock() may have changed. Dropping the old connection first
// keeps a view from ticking on two clocks.
void SceneView::follow() {
    disconnect(tickConnection_);
    if (SceneClock* c = clock())
        tickConnection_ = connect(c, &SceneClock::ticked, this, &SceneView::tick);
    refresh();
}

void SceneView::tick() {
    // A hidden view does no work per tick; itemChange() refreshes it when it comes back.
    if (!shown()) return;
    refresh();
}

void SceneView::refresh() {
    // A painter of its own is needed only without a set, and is built on first use or when the
    // scene changes.
    if (!scenes_ && (!own_ || ownScene_ != scene_)) {
        own_ = kScenes[scene_].build(clock());
        ownScene_ = scene_;
    }
    const SceneClock* c = clock();
    // Stored here so that the whole paint step works with one time. Without a clock the scene
    // stands at zero.
    t_ = c ? c->seconds() : 0.0;
    // The time is stored even while hidden, but a repaint is asked for only if it would be seen.
    if (shown()) update();
}

void SceneView::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // A move alone changes nothing that was baked, so only a new size counts.
    if (now.size() != before.size()) refresh();
}

void SceneView::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // Each case is one in which shown() may turn from false to true, after ticks have been
    // skipped.
    if ((change == ItemVisibleHasChanged && data.boolValue) ||
        (change == ItemSceneChange && data.window) ||
        (change == ItemOpacityHasChanged && data.realValue > 0))
        refresh();
}

void SceneView::releaseResources() {}

// Qt Quick calls this while the GUI thread is blocked, so the item's members can be read without
// locking. The returned node is passed back as old next time, and with it everything baked so far.
QSGNode* SceneView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const ScenePainter* p = painter();
    const QSizeF area = size();
    // Returning null drops the node, so the old tree has to be deleted here. The next drawable
    // frame starts with an empty root and bakes afresh.
    if (!p || area.width() < 1 || area.height() < 1 || !window()) {
        delete old;
        return nullptr;
    }
    auto* root = static_cast<SceneRootNode*>(old);
    if (!root) root = new SceneRootNode;
    ++frames_;

    // Drawn one texel per pixel, a still layer needs no filtering at all (under a software
    // rasteriser linear filtering costs about a third of a full-screen pass).
    const QTransform toScene = itemTransform(nullptr, nullptr);
    const QPointF origin = toScene.map(QPointF(0, 0));
    // Texels meet pixels one to one only at a device ratio of 1, with no scaling or rotation, and
    // at a whole-pixel origin. An item at x = 10.5 would straddle pixels and needs linear
    // filtering.
    const bool aligned = window()->effectiveDevicePixelRatio() == 1 &&
                         toScene.type() <= QTransform::TxTranslate &&
                         origin == QPointF(std::round(origin.x()), std::round(origin.y()));

    SceneTone tone = overlay_ ? overlay_->toneFor(this) : SceneTone();
    // The period is passed on only if the painter names a still that holds the lines.
    if (const int still = p->scanStill(); still >= 0) tone.scanPeriod = p->scanPeriod();
    // Still layers and sprites: baked again only for another painter, size or overlay, with
    // the dimming at the level it rests at; until it gets there the shaders make up the rest.
    const bool rebake = root->painter != p || root->size != area || !root->bakedTone.sameBake(tone);
    // Without a bake, the tone has to state the dimming the existing pixels carry, not the level
    // it would rest at now. If layers were baked at 0.4 and the dimming fades in from 0, they stay
    // as they are and the shaders correct them until it reaches 0.4.
    tone.bakedDim = rebake ? tone.restDim : root->bakedTone.bakedDim;
    const bool dimmed = tone.overlay && std::abs(tone.dim - tone.bakedDim) > 1e-6;
    if (rebake) {
        // The nodes go before the textures and tile lists cleared below, because they were filled
        // from them.
        while (QSGNode* child = root->firstChild()) {
            root->removeChildNode(child);
            delete child;
        }
        root->stills.clear();
        root->sprites.clear();
        root->lives.clear();
        root->dropLined();
        root->dropPatched();
        // Empty pictures, one per live layer, kept between frames so that bakeLive() gets back
        // what it was given last time.
        root->liveImages.assign(size_t(p->liveCount()), QImage());
        std::vector<SceneFrame::TextureInfo>& stillInfo = root->stillInfo;
        std::vector<SceneFrame::TextureInfo>& spriteInfo = root->spriteInfo;
        stillInfo.clear();
        spriteInfo.clear();
        // Tiles are worked out only for still layers with some transparency; an opaque layer is
        // drawn whole and sprites are placed by their batches.
        auto upload = [this](const ScenePicture& picture, std::vector<SceneRootNode::Baked>& into,
                             bool tiled) {
            SceneRootNode::Baked baked;
            baked.opaque = fullyOpaque(picture.image);
            if (tiled && !baked.opaque) tile(picture.image, picture.rect, baked);
            baked.texture.reset(window()->createTextureFromImage(
                picture.image, baked.opaque ? QQuickWindow::CreateTextureOptions()
                                            : QQuickWindow::TextureHasAlphaChannel));
            baked.texture->setFiltering(QSGTexture::Linear);
            into.push_back(std::move(baked));
        };
        root->tone.scan = {};
        // Each path through this loop adds one entry to both stills and stillInfo, so still i is
        // found at index i in either. A path that skipped one would shift the layers after it.
        for (int i = 0; i < p->stillCount(); ++i) {
            if (std::unique_ptr<ScenePatcher> patcher = p->patcher(i, area)) {
                SceneRootNode::Patched patched;
                patched.still = i;
                // Widened to whole units and given one pixel per unit, so the rectangles the
                // patcher reports map to item coordinates by a plain shift.
                patched.rect = QRectF(p->stillBounds(i, area).toAlignedRect());
                patched.image = QImage(patched.rect.size().toSize().expandedTo(QSize(1, 1)),
                                       QImage::Format_ARGB32_Premultiplied);
                patcher->update(patched.image, t_, patched.dirty);
                // The whole picture is about to be uploaded, so the list from this first painting
                // is not needed.
                patched.dirty.clear();
                patched.underOverlay = tone.overlay;
                QImage toned;
                if (patched.underOverlay) {
                    // The patcher goes on painting into its own picture, which must stay free of
                    // the overlay; toning it directly would lay the overlay again over areas that
                    // were not rewritten.
                    toned = patched.image.copy();
                    tone.bake(toned, patched.rect);
                }
                const QImage& first = patched.underOverlay ? toned : patched.image;
                stillInfo.push_back({patched.rect, patched.image.size()});
                SceneRootNode::Baked baked;
                // Patched layers are taken to be opaque without looking at their pixels.
                baked.opaque = true;
#if QT_CONFIG(opengl)
                if (canLayLined(window())) baked.texture = makePatched(window(), patched, first);
#endif
                // Reached when no texture of our own could be made. Only then is the toned copy
                // kept, because later updates have to go through it.
                if (!baked.texture) {
                    baked.texture.reset(window()->createTextureFromImage(first));
                    patched.toned = std::move(toned);
                }
                baked.texture->setFiltering(QSGTexture::Linear);
                patched.patcher = std::move(patcher);
                root->stills.push_back(std::move(baked));
                root->patched.push_back(std::move(patched));
                continue;
            }
            ScenePicture picture = p->bakeStill(i, area);
            // The scan lines' darkening per row, read off the layer that holds them alone.
            if (i == p->scanStill() && tone.scanPeriod > 0) {
                // Each line's darkening is read as alpha from the middle column: an alpha of 51
                // gives 0.2. Rows are counted in item coordinates, so the picture's top is
                // subtracted, and at most six are read because scan holds six.
                const int x = picture.image.width() / 2;
                for (int row = 0; row < tone.scanPeriod && row < 6; ++row) {
                    const int y = row - int(picture.rect.y());
                    if (y >= 0 && y < picture.image.height())
                        root->tone.scan[size_t(row)] = qAlpha(picture.image.pixel(x, y)) / 255.0f;
                }
            }
            tone.bake(picture.image, picture.rect);
            stillInfo.push_back({picture.rect, picture.image.size()});
#if QT_CONFIG(opengl)
            if (i == p->linedStill() && canLayLined(window())) {
                // The layer is baked once without its lines and once with them, and both get the
                // overlay so that they match in tone. The entry in stillInfo was already added
                // above.
                picture = p->bakeLined(area, false);
                tone.bake(picture.image, picture.rect);
                ScenePicture lined = p->bakeLined(area, true);
                tone.bake(lined.image, lined.rect);
                SceneRootNode::Baked baked;
                baked.opaque = fullyOpaque(picture.image);
                if (!baked.opaque) tile(picture.image, picture.rect, baked);
                baked.texture = makeLined(window(), root->lined, picture, lined.image,
                                          p->linedAlpha(), baked.opaque);
                root->stills.push_back(std::move(baked));
                continue;
            }
#endif
            upload(picture, root->stills, true);
        }
        for (int i = 0; i < p->spriteCount(); ++i) {
            // Sprites go up without the overlay baked in.
            const ScenePicture picture = p->sprite(i, area);
            spriteInfo.push_back({picture.rect, picture.image.size()});
            upload(picture, root->sprites, false);
        }
        // Recorded together once the bake is done; the next frame compares against these three to
        // decide whether to keep it.
        root->painter = p;
        root->size = area;
        root->bakedTone = tone;
    }
    // The tone fetched this frame has no line data, so it is taken from the root before the root's
    // tone is overwritten. The other way round the lines would be lost on every frame without a
    // bake. The nodes hold the address of root->tone, so it is updated in place.
    tone.scan = root->tone.scan;
    root->tone = tone;

    // Live layers: repainted small and uploaded again on every frame.
    std::vector<SceneFrame::TextureInfo> liveInfo;
    root->lives.resize(root->liveImages.size());
    for (int i = 0; i < int(root->liveImages.size()); ++i) {
        liveInfo.push_back(p->bakeLive(i, area, t_, root->liveImages[i]));
        // Baked on every frame, a live layer takes the dimming as it is now.
        SceneTone now = tone;
        now.bakedDim = tone.dim;
        // Uses a copy of the tone, as the still layers go on needing the dimming they were baked
        // with.
        now.bake(root->liveImages[i], liveInfo.back().rect);
        SceneRootNode::Baked& baked = root->lives[i];
        baked.opaque = fullyOpaque(root->liveImages[i]);
        baked.texture.reset(window()->createTextureFromImage(
            root->liveImages[i], baked.opaque ? QQuickWindow::CreateTextureOptions()
                                              : QQuickWindow::TextureHasAlphaChannel));
        baked.texture->setFiltering(QSGTexture::Linear);
    }
    // Patched stills: only the rectangles their patchers rewrote go up again.
    for (SceneRootNode::Patched& patched : root->patched) {
        patched.dirty.clear();
        // At the same time as the last frame, or with nothing moved, the patcher may report no
        // rectangles and the layer keeps its texture.
        patched.patcher->update(patched.image, t_, patched.dirty);
        const QRect bounds = patched.image.rect();
        std::vector<QRect>& dirty = patched.dirty;
        // The copy below writes straight into memory, so a rectangle reaching outside the picture
        // has to be cut to it first, and empty ones dropped.
        for (QRect& r : dirty) r &= bounds;
        dirty.erase(
            std::remove_if(dirty.begin(), dirty.end(), [](const QRect& r) { return r.isEmpty(); }),
            dirty.end());
        if (dirty.empty()) continue;
#if QT_CONFIG(opengl)
        // Writes into the existing texture, which needs a current context. Without one the layer
        // falls through to a complete new texture.
        if (patched.id && QOpenGLContext::currentContext()) {
            layPatched(patched, tone);
            continue;
        }
#endif
        // The overlay goes over fresh copies of the rewritten rectangles (over a fresh copy of
        // the whole layer when the texture of our own can no longer take them).
        if (patched.underOverlay && patched.toned.isNull()) {
            patched.toned = patched.image.copy();
            tone.bake(patched.toned, patched.rect);
        } else if (patched.underOverlay) {
            for (const QRect& r : dirty) {
                const qsizetype line = patched.toned.bytesPerLine();
                // Address of the rectangle's first pixel, at four bytes a pixel: a rectangle at x
                // = 10 begins 40 bytes into its row.
                uchar* to = patched.toned.bits() + qsizetype(r.y()) * line + r.x() * 4;
                for (int y = 0; y < r.height(); ++y)
                    std::memcpy(to + y * line, patched.image.constScanLine(r.y() + y) + r.x() * 4,
                                size_t(r.width()) * 4);
                // Wraps the rectangle's memory inside the toned copy without copying it, so bake()
                // writes directly into the larger picture. The full row length is passed so that
                // it steps over the pixels beside the rectangle. Copying raw pixels in first keeps
                // the overlay from being laid twice.
                QImage part(to, r.width(), r.height(), line, QImage::Format_ARGB32_Premultiplied);
                // The rectangle is in picture pixels; shifting it by the layer's corner gives the
                // item coordinates the overlay is mapped from.
                tone.bake(part, QRectF(r).translated(patched.rect.topLeft()));
            }
        }
        SceneRootNode::Baked& baked = root->stills[size_t(patched.still)];
        // Qt's texture cannot be rewritten in part, so one changed rectangle uploads the whole
        // layer again.
        baked.texture.reset(
            window()->createTextureFromImage(patched.underOverlay ? patched.toned : patched.image));
        baked.texture->setFiltering(QSGTexture::Linear);
    }

    // Comes before the painter fills the frame, and after the live layers are baked, as their
    // sizes are known only then.
    frame_.setTextures(root->stillInfo, root->spriteInfo, std::move(liveInfo));

    // Reset every frame, so that losing the context also ends drawing with lines laid in place.
    frame_.setLinedInPlace(false);
#if QT_CONFIG(opengl)
    if (root->lined.id && QOpenGLContext::currentContext()) {
        std::vector<ScenePainter::LinedRow> rows;
        p->linedRows(area, t_, rows);
        // The rows are laid for the same time the frame is drawn at, before the painter emits its
        // batches.
        layLined(root->lined, rows);
        frame_.setLinedInPlace(true);
    }
#endif

    frame_.clear();
    p->frame(frame_, area, t_);

    // One node per draw, reused in place while the order of draws stays the same.
    QSGNode* child = root->firstChild();
    static const std::vector<SceneVertex> noVertices;
    static const std::vector<SceneShapeVertex> noShapes;
    // Works along the children with child as a cursor. A node of the same kind is refilled;
    // otherwise a new one goes in before it and the old one waits for a later draw. With nodes
    // Still and Mesh and draws Still, Shape, Mesh, only the Shape node is new. The last argument
    // is non-null only for tile lists, which do not change until the next bake.
    auto place = [&](SceneBatch::Source source, const std::vector<SceneVertex>& vertices,
                     const std::vector<SceneShapeVertex>& shapes, QSGTexture* texture, bool blend,
                     QSGTexture::Filtering filtering, const void* fixed) {
        // A whole opaque layer takes Qt's own opaque texture material: under a software
        // rasteriser its plain shader is measurably cheaper than texture times colour.
        // While the dimming is off the level the stills were baked with, their pixels need
        // the shader's last step; live layers are baked with this frame's dimming.
        const bool plain = texture && !blend && (!dimmed || source == SceneBatch::Source::Live);
        auto* node = static_cast<BatchNode*>(child);
        if (!node || node->source() != source || node->plain() != plain) {
            // Both the kind of batch and the choice of material are fixed when a node is made, so
            // a change in either needs a new node.
            auto* fresh = new BatchNode(source, plain, &root->tone);
            if (node)
                root->insertChildNodeBefore(fresh, node);
            else
                root->appendChildNode(fresh);
            node = fresh;
        }
        node->fill(vertices, shapes, texture, blend, filtering, fixed);
        child = node->nextSibling();
    };
    // Batches are placed in the painter's order, which is also the order in which they cover each
    // other. One whose index has no texture is left out.
    for (const SceneBatch& batch : frame_.batches()) {
        if (batch.source == SceneBatch::Source::Still && batch.index < int(root->stills.size())) {
            const SceneRootNode::Baked& baked = root->stills[batch.index];
            const SceneFrame::TextureInfo& info = root->stillInfo[batch.index];
            // Unfiltered sampling also needs as many texels as the layer has pixels; a smaller
            // picture stretched over its rectangle stays linear.
            const bool exact = aligned && info.pixels == info.rect.size().toSize();
            const auto filtering = exact ? QSGTexture::Nearest : QSGTexture::Linear;
            baked.texture->setFiltering(filtering);
            const bool whole = wholeLayer(batch, info.rect);
            // Drawn as tiles, the opaque parts are spared blending and the empty ones are not
            // drawn. A batch that is cut or feathered keeps its own vertices, since the tiles know
            // nothing of its shape.
            if (whole && !baked.opaque) {
                if (!baked.opaqueTiles.empty())
                    place(batch.source, baked.opaqueTiles, noShapes, baked.texture.get(), false,
                          filtering, &baked.opaqueTiles);
                if (!baked.mixedTiles.empty())
                    place(batch.source, baked.mixedTiles, noShapes, baked.texture.get(), true,
                          filtering, &baked.mixedTiles);
                continue;
            }
            // An opaque layer drawn as one plain quad needs no blending; feathered parts do.
            place(batch.source, batch.vertices, noShapes, baked.texture.get(),
                  !(baked.opaque && batch.vertices.size() == 6), filtering, nullptr);
        } else if (batch.source == SceneBatch::Source::Live &&
                   batch.index < int(root->lives.size())) {
            const SceneRootNode::Baked& baked = root->lives[batch.index];
            // Live pictures are painted small and stretched, so they are always filtered. They
            // skip blending only as an opaque single quad.
            place(batch.source, batch.vertices, noShapes, baked.texture.get(),
                  !baked.opaque || batch.vertices.size() != 6, QSGTexture::Linear, nullptr);
        } else if (batch.source == SceneBatch::Source::Sprite &&
                   batch.index < int(root->sprites.size())) {
            place(batch.source, batch.vertices, noShapes, root->sprites[batch.index].texture.get(),
                  true, QSGTexture::Linear, nullptr);
        } else if (batch.source == SceneBatch::Source::Mesh && tone.overlay) {
            // The overlay is smooth: laid on the corners of a fine mesh it is exact enough.
            std::vector<SceneVertex>& toned = root->tonedMesh;
            // Copied into a list that stays with the root, so its memory is reused from frame to
            // frame and the painter's batch is left as it was.
            toned = batch.vertices;
            const double lit = 1 - std::clamp(tone.dim, 0.0, 1.0);
            for (SceneVertex& v : toned) {
                double keep, add[3];
                tone.at(tone.toOverlay.map(QPointF(v.x, v.y)), keep, add);
                // The dimming is applied to the kept share alone, as in the bake, so meshes and
                // pictures agree. It is this frame's dimming, because the colours are worked out
                // anew each time.
                keep *= lit;
                auto ch = [&](uchar c, double plus) {
                    // The added colour is scaled by the vertex's alpha and the sum capped at it,
                    // to stay premultiplied: a channel of 100 at alpha 128, keeping 0.6 and adding
                    // 0.5, becomes 60 + 64 = 124.
                    return uchar(std::clamp(int(std::lround(c * keep + plus * v.a)), 0, int(v.a)));
                };
                v.r = ch(v.r, add[0]);
                v.g = ch(v.g, add[1]);
                v.b = ch(v.b, add[2]);
            }
            place(batch.source, toned, noShapes, nullptr, false, QSGTexture::Linear, nullptr);
        } else if (batch.source == SceneBatch::Source::Shape ||
                   batch.source == SceneBatch::Source::Solid ||
                   batch.source == SceneBatch::Source::Mesh) {
            // A mesh comes here only when there is no overlay to lay on its corners.
            place(batch.source, batch.vertices, batch.shapes, nullptr, true, QSGTexture::Linear,
                  nullptr);
        }
    }
    // Whatever lies past the cursor was not used by this frame's draws and would otherwise still
    // be shown. The next sibling is read first, because removing the node cuts its link.
    while (child) {
        QSGNode* next = child->nextSibling();
        root->removeChildNode(child);
        delete child;
        child = next;
    }
    return root;
}

}  // namespace quillarene
