#include "ui/style/shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace quillarene {

BoxShadow BoxShadow::fromVariant(const QVariant& v) {
    const QVariantMap m = v.toMap();
    BoxShadow s;
    s.color = m.value(QStringLiteral("color")).value<QColor>();
    s.offset =
        QPointF(m.value(QStringLiteral("x")).toDouble(), m.value(QStringLiteral("y")).toDouble());
    s.blurRadius = m.value(QStringLiteral("blur")).toDouble();
    s.spread = m.value(QStringLiteral("spread")).toDouble();
    return s;
}

QVariantMap BoxShadow::toVariant() const {
    return {{QStringLiteral("color"), color},
            {QStringLiteral("x"), offset.x()},
            {QStringLiteral("y"), offset.y()},
            {QStringLiteral("blur"), blurRadius},
            {QStringLiteral("spread"), spread}};
}

QList<BoxShadow> glassShadows(bool isDark, const QColor& text, std::optional<QColor> glow) {
    QColor drop = isDark ? QColor(Qt::black) : text;
    drop.setAlphaF(isDark ? 0.45f : 0.12f);
    QList<BoxShadow> list{{drop, QPointF(0, 24), 50, 0}};
    if (glow) {
        QColor g = *glow;
        g.setAlphaF(isDark ? 0.26f : 0.22f);
        list.append({g, QPointF(0, 0), 40, -4});
    }
    return list;
}

namespace {

// Box widths whose three passes approximate a Gaussian of sigma.
std::array<int, 3> boxesFor(double sigma) {
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4);
    const int m = int(std::round(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i) sizes[std::size_t(i)] = i < m ? wl : wu;
    return sizes;
}

// One box pass along rows (stride 1) or columns (stride width), zero outside the buffer.
void boxPass(const std::vector<float>& in, std::vector<float>& out, int width, int height, int r,
             bool horizontal) {
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int step = horizontal ? 1 : width;
    const float scale = 1.0f / float(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        const int base = horizontal ? line * width : line;
        float sum = 0;
        for (int i = 0; i <= std::min(r, length - 1); ++i) sum += in[std::size_t(base + i * step)];
        for (int i = 0; i < length; ++i) {
            out[std::size_t(base + i * step)] = sum * scale;
            const int add = i + r + 1;
            const int drop = i - r;
            if (add < length) sum += in[std::size_t(base + add * step)];
            if (drop >= 0) sum -= in[std::size_t(base + drop * step)];
        }
    }
}

}  // namespace

void gaussianBlur(std::vector<float>& data, int width, int height, double sigma) {
    if (sigma <= 0 || width <= 0 || height <= 0) return;
    std::vector<float> tmp(data.size());
    for (int box : boxesFor(sigma)) {
        const int r = (box - 1) / 2;
        if (r <= 0) continue;
        boxPass(data, tmp, width, height, r, true);
        boxPass(tmp, data, width, height, r, false);
    }
}

namespace {

// The pieces of a shadow list: each shadow's shape, blur and the part of the plane it reaches.
struct Piece {
    QRectF shape;
    double radius;
    double sigma;
    QRectF extent;
    QColor color;
};

std::vector<Piece> piecesOf(const QSizeF& size, double radius, const QList<BoxShadow>& shadows,
                            QRectF* bounds) {
    const QRectF card(QPointF(0, 0), size);
    const QRectF limit =
        card.adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
    std::vector<Piece> pieces;
    for (const BoxShadow& s : shadows) {
        if (s.color.alpha() == 0) continue;
        const QRectF shape =
            card.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
        if (shape.width() <= 0 || shape.height() <= 0) continue;
        const double sigma = BoxShadow::sigmaFor(s.blurRadius);
        const double pad = std::ceil(3 * sigma) + 1;
        const QRectF extent = shape.adjusted(-pad, -pad, pad, pad) & limit;
        if (extent.isEmpty()) continue;
        pieces.push_back({shape, std::max(0.0, radius + s.spread), sigma, extent, s.color});
        *bounds = bounds->isNull() ? extent : bounds->united(extent);
    }
    return pieces;
}

// Every pixel of the shadows blurred, before the clear tail is trimmed; `corner` is the
// picture's top-left corner in device pixels.
QImage composeShadows(const QSizeF& size, double radius, const QList<BoxShadow>& shadows,
                      bool outsideOnly, double dpr, QPoint* corner) {
    QImage image;
    if (size.isEmpty() || shadows.isEmpty()) return image;
    const QRectF card(QPointF(0, 0), size);
    QRectF bounds;
    const std::vector<Piece> pieces = piecesOf(size, radius, shadows, &bounds);
    if (pieces.empty()) return image;

    // Work on whole device pixels.
    const QRect deviceBounds(int(std::floor(bounds.left() * dpr)),
                             int(std::floor(bounds.top() * dpr)), 0, 0);
    const int w = int(std::ceil(bounds.right() * dpr)) - deviceBounds.left();
    const int h = int(std::ceil(bounds.bottom() * dpr)) - deviceBounds.top();
    *corner = deviceBounds.topLeft();
    image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);

    QPainter composite(&image);
    composite.scale(1 / dpr, 1 / dpr);  // paint in device pixels
    for (const Piece& p : pieces) {
        // The shape's coverage, in a buffer covering the piece's extent.
        const QRectF ext(p.extent.left() * dpr, p.extent.top() * dpr, p.extent.width() * dpr,
                         p.extent.height() * dpr);
        const QRect buf(int(std::floor(ext.left())), int(std::floor(ext.top())),
                        int(std::ceil(ext.right())) - int(std::floor(ext.left())),
                        int(std::ceil(ext.bottom())) - int(std::floor(ext.top())));
        QImage mask(buf.size(), QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter mp(&mask);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.translate(-buf.left(), -buf.top());
            mp.scale(dpr, dpr);
            QPainterPath path;
            path.addRoundedRect(p.shape, p.radius, p.radius);
            mp.fillPath(path, QColor(0, 0, 0, 255));
        }
        std::vector<float> a(std::size_t(buf.width()) * std::size_t(buf.height()));
        for (int y = 0; y < buf.height(); ++y) {
            const uchar* line = mask.constScanLine(y);
            for (int x = 0; x < buf.width(); ++x)
                a[std::size_t(y * buf.width() + x)] = line[x] / 255.0f;
        }
        gaussianBlur(a, buf.width(), buf.height(), p.sigma * dpr);
        QImage layer(buf.size(), QImage::Format_ARGB32_Premultiplied);
        const float ca = float(p.color.alphaF());
        const float cr = float(p.color.redF()), cg = float(p.color.greenF()),
                    cb = float(p.color.blueF());
        for (int y = 0; y < buf.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
            for (int x = 0; x < buf.width(); ++x) {
                const float cover = std::clamp(a[std::size_t(y * buf.width() + x)], 0.0f, 1.0f);
                const float alpha = ca * cover;
                // Non-negative, so adding a half and truncating rounds to the nearest.
                line[x] = qRgba(int(cr * alpha * 255 + 0.5f), int(cg * alpha * 255 + 0.5f),
                                int(cb * alpha * 255 + 0.5f), int(alpha * 255 + 0.5f));
            }
        }
        composite.drawImage(buf.topLeft() - deviceBounds.topLeft(), layer);
    }
    if (outsideOnly) {
        composite.setRenderHint(QPainter::Antialiasing);
        composite.setCompositionMode(QPainter::CompositionMode_Clear);
        composite.translate(-deviceBounds.left(), -deviceBounds.top());
        composite.scale(dpr, dpr);
        QPainterPath outline;
        outline.addRoundedRect(card, radius, radius);
        composite.fillPath(outline, Qt::black);
    }
    composite.end();
    return image;
}

// The smallest rectangle holding every pixel that is not fully clear; empty when none is.
QRect shownPixels(const QImage& image) {
    const int w = image.width(), h = image.height();
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0) continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The clear tail trimmed off a composed picture.
ShadowImage trimmed(QImage image, QPoint corner, double dpr) {
    ShadowImage out;
    if (image.isNull()) return out;
    const int w = image.width(), h = image.height();
    out.image = std::move(image);
    out.image.setDevicePixelRatio(dpr);
    out.origin = QPointF(corner.x() / dpr, corner.y() / dpr);
    // The blur's far tail rounds to nothing: the picture keeps only the pixels that show.
    const QRect shown = shownPixels(out.image);
    if (shown.isEmpty()) return {};
    const int top = shown.top(), bottom = shown.bottom(), left = shown.left(),
              right = shown.right();
    if (left > 0 || top > 0 || right < w - 1 || bottom < h - 1) {
        out.image = out.image.copy(left, top, right - left + 1, bottom - top + 1);
        out.image.setDevicePixelRatio(dpr);
        out.origin = QPointF((corner.x() + left) / dpr, (corner.y() + top) / dpr);
    }
    return out;
}

// How far a blur of sigma reaches, in device pixels: its three box passes end to end, and a
// pixel more for the edge's antialiasing.
int blurReach(double sigma) {
    if (sigma <= 0) return 1;
    int reach = 1;
    for (int box : boxesFor(sigma)) reach += std::max(0, (box - 1) / 2);
    return reach;
}

// Along one axis, the device pixels [lo, hi] where every column (or row) of the picture is the
// same: there every shape runs straight for longer than its blur reaches, and the card's cut,
// if any, is straight too. Empty (lo > hi) when there is no such run.
std::pair<int, int> straightRun(const std::vector<Piece>& pieces, const QSizeF& size, double radius,
                                bool outsideOnly, double dpr, bool horizontal) {
    auto start = [horizontal](const QRectF& r) { return horizontal ? r.left() : r.top(); };
    auto end = [horizontal](const QRectF& r) { return horizontal ? r.right() : r.bottom(); };
    double lo = -1e18, hi = 1e18;
    for (const Piece& p : pieces) {
        const double corner = std::min(p.radius, std::min(p.shape.width(), p.shape.height()) / 2);
        const double reach = blurReach(p.sigma * dpr) + 2;
        lo = std::max(lo, (std::max(start(p.shape) + corner, start(p.extent))) * dpr + reach);
        hi = std::min(hi, (std::min(end(p.shape) - corner, end(p.extent))) * dpr - reach);
    }
    if (outsideOnly) {
        const QRectF card(QPointF(0, 0), size);
        const double corner = std::clamp(radius, 0.0, std::min(size.width(), size.height()) / 2);
        lo = std::max(lo, (start(card) + corner) * dpr + 2);
        hi = std::min(hi, (end(card) - corner) * dpr - 2);
    }
    return {int(std::ceil(lo)), int(std::floor(hi))};
}

// The shown pixels of a shortened picture, its column `atX` repeated `cutX` more times and its
// row `atY` repeated `cutY` more times: the clear tail is found on the small picture.
ShadowImage stretched(const QImage& small, QPoint corner, double dpr, int atX, int cutX, int atY,
                      int cutY) {
    const QRect shown = shownPixels(small);
    if (shown.isEmpty()) return {};
    const int top = shown.top(), bottom = shown.bottom(), left = shown.left(),
              right = shown.right();
    // The shown box in the stretched picture.
    const int l = left > atX ? left + cutX : left, r = right >= atX ? right + cutX : right;
    const int t = top > atY ? top + cutY : top, b = bottom >= atY ? bottom + cutY : bottom;
    ShadowImage out;
    out.image = QImage(r - l + 1, b - t + 1, QImage::Format_ARGB32_Premultiplied);
    // The stretched run's first column, the first column after it, in the stretched picture.
    const int runFrom = std::max(l, atX), runTo = std::min(r, atX + cutX);
    for (int y = t; y <= b; ++y) {
        const int from = y < atY ? y : (y <= atY + cutY ? atY : y - cutY);
        const auto* in = reinterpret_cast<const QRgb*>(small.constScanLine(from));
        auto* line = reinterpret_cast<QRgb*>(out.image.scanLine(y - t));
        QRgb* at = line;
        for (int x = l; x <= std::min(r, atX - 1); ++x) *at++ = in[x];
        if (runFrom <= runTo) at = std::fill_n(at, runTo - runFrom + 1, in[atX]);
        for (int x = std::max(l, atX + cutX + 1); x <= r; ++x) *at++ = in[x - cutX];
    }
    out.image.setDevicePixelRatio(dpr);
    out.origin = QPointF((corner.x() + l) / dpr, (corner.y() + t) / dpr);
    return out;
}

}  // namespace

ShadowImage renderShadowsWhole(const QSizeF& size, double radius, const QList<BoxShadow>& shadows,
                               bool outsideOnly, double dpr) {
    QPoint corner;
    QImage image = composeShadows(size, radius, shadows, outsideOnly, dpr, &corner);
    return trimmed(std::move(image), corner, dpr);
}

ShadowImage renderShadows(const QSizeF& size, double radius, const QList<BoxShadow>& shadows,
                          bool outsideOnly, double dpr) {
    if (size.isEmpty() || shadows.isEmpty()) return {};
    // Along a long straight edge every column of the shadow is the same: blur a card shortened
    // by that run, then repeat the run's column (a banner's shadow is blurred at a tenth of its
    // size). Only whole device pixels are taken out, so the corners come out as they would.
    QRectF bounds;
    const std::vector<Piece> pieces = piecesOf(size, radius, shadows, &bounds);
    if (pieces.empty()) return {};
    constexpr int kWorthIt = 16;  // device pixels
    const auto [x0, x1] = straightRun(pieces, size, radius, outsideOnly, dpr, true);
    const auto [y0, y1] = straightRun(pieces, size, radius, outsideOnly, dpr, false);
    const int cutX = x1 - x0 >= kWorthIt ? x1 - x0 : 0;
    const int cutY = y1 - y0 >= kWorthIt ? y1 - y0 : 0;
    if (cutX == 0 && cutY == 0) return renderShadowsWhole(size, radius, shadows, outsideOnly, dpr);
    const QSizeF shortened(size.width() - cutX / dpr, size.height() - cutY / dpr);
    QPoint corner;
    const QImage image = composeShadows(shortened, radius, shadows, outsideOnly, dpr, &corner);
    if (image.isNull()) return {};
    return stretched(image, corner, dpr, x0 - corner.x(), cutX, y0 - corner.y(), cutY);
}

namespace {

// Keeps the texture alive exactly as long as the node that shows it.
class ShadowNode : public QSGNode {
public:
    std::shared_ptr<QSGTexture> texture;
};

// The parts of the picture to draw, in item coordinates. A shadow cut out of its card is drawn
// only outside the card and in its four corner squares (which the round corners leave partly
// bare): a software renderer then fills next to none of the pixels the card covers.
QList<QRectF> shadowParts(const QRectF& picture, const QSizeF& size, double radius, bool cut,
                          double pixel) {
    // The edges reach one device pixel into the card, for a card edge between pixels.
    const QRectF whole(QPointF(0, 0), size);
    const QRectF card = whole.adjusted(pixel, pixel, -pixel, -pixel);
    const double r = std::clamp(radius, 0.0, std::min(size.width(), size.height()) / 2);
    const QRectF inside = whole.adjusted(r, r, -r, -r);
    if (!cut || inside.isEmpty() || !picture.contains(inside)) return {picture};
    const double pl = picture.left(), pt = picture.top(), pr = picture.right(),
                 pb = picture.bottom();
    const QRectF parts[] = {
        // the corners
        QRectF(QPointF(pl, pt), QPointF(inside.left(), inside.top())),
        QRectF(QPointF(inside.right(), pt), QPointF(pr, inside.top())),
        QRectF(QPointF(pl, inside.bottom()), QPointF(inside.left(), pb)),
        QRectF(QPointF(inside.right(), inside.bottom()), QPointF(pr, pb)),
        // the edges, outside the card
        QRectF(QPointF(inside.left(), pt), QPointF(inside.right(), card.top())),
        QRectF(QPointF(inside.left(), card.bottom()), QPointF(inside.right(), pb)),
        QRectF(QPointF(pl, inside.top()), QPointF(card.left(), inside.bottom())),
        QRectF(QPointF(card.right(), inside.top()), QPointF(pr, inside.bottom()))};
    QList<QRectF> shown;
    for (const QRectF& part : parts) {
        const QRectF clipped = part & picture;
        if (clipped.width() > 0 && clipped.height() > 0) shown.append(clipped);
    }
    return shown;
}

}  // namespace

ShadowItem::ShadowItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void ShadowItem::setRadius(double r) {
    if (r == radius_) return;
    radius_ = r;
    emit radiusChanged();
    invalidate();
}

QVariantList ShadowItem::shadowList() const {
    QVariantList list;
    for (const BoxShadow& s : shadows_) list.append(s.toVariant());
    return list;
}

void ShadowItem::setShadowList(const QVariantList& list) {
    QList<BoxShadow> shadows;
    for (const QVariant& v : list) shadows.append(BoxShadow::fromVariant(v));
    setShadows(shadows);
}

void ShadowItem::setShadows(const QList<BoxShadow>& shadows) {
    if (shadows == shadows_) return;
    shadows_ = shadows;
    emit shadowsChanged();
    invalidate();
}

void ShadowItem::setOutsideOnly(bool on) {
    if (on == outsideOnly_) return;
    outsideOnly_ = on;
    emit outsideOnlyChanged();
    invalidate();
}

void ShadowItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) invalidate();
}

void ShadowItem::invalidate() {
    dirty_ = true;
    update();
}

namespace {

// Many items of one size share their shadows (the cards of a list): the render thread keeps
// the last pictures it made, so a new card does not blur its shadow again.
struct ShadowRecipe {
    QSizeF size;
    double radius = 0;
    QList<BoxShadow> shadows;
    bool outsideOnly = false;
    double dpr = 1;
    bool operator==(const ShadowRecipe&) const = default;
};

std::vector<std::pair<ShadowRecipe, ShadowImage>>& keptShadows() {
    thread_local std::vector<std::pair<ShadowRecipe, ShadowImage>> kept;
    return kept;
}

std::size_t bytesOf(const std::vector<std::pair<ShadowRecipe, ShadowImage>>& kept) {
    std::size_t bytes = 0;
    for (const auto& k : kept) bytes += std::size_t(k.second.image.sizeInBytes());
    return bytes;
}

ShadowImage cachedShadows(const ShadowRecipe& recipe) {
    // Once uploaded a picture is only needed again for a new item of its recipe: the small
    // shadows of list cards, not a big panel's, which lives as long as its texture.
    constexpr std::size_t kKept = 16;
    auto& kept = keptShadows();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].first == recipe) {
            std::rotate(kept.begin(), kept.begin() + i, kept.begin() + i + 1);
            return kept.front().second;
        }
    }
    ShadowImage picture =
        renderShadows(recipe.size, recipe.radius, recipe.shadows, recipe.outsideOnly, recipe.dpr);
    kept.insert(kept.begin(), {recipe, picture});
    while (!kept.empty() && (kept.size() > kKept || bytesOf(kept) > kShadowKeptBytes))
        kept.pop_back();
    return picture;
}

// The nodes of one window that show one recipe share one texture: it is uploaded once, and
// their draws can go together. The texture lives as long as a node shows it.
struct SharedShadow {
    std::shared_ptr<QSGTexture> texture;
    QRectF whole;  // where the picture lies, in item coordinates
    double scale = 1;
};

SharedShadow sharedShadow(QQuickWindow* window, const ShadowRecipe& recipe) {
    struct Entry {
        QQuickWindow* window;
        ShadowRecipe recipe;
        std::weak_ptr<QSGTexture> texture;
        QRectF whole;
        double scale;
    };
    thread_local std::vector<Entry> shared;
    std::erase_if(shared, [](const Entry& e) { return e.texture.expired(); });
    for (const Entry& e : shared) {
        if (e.window != window || !(e.recipe == recipe)) continue;
        if (std::shared_ptr<QSGTexture> texture = e.texture.lock())
            return {std::move(texture), e.whole, e.scale};
    }
    const ShadowImage picture = cachedShadows(recipe);
    if (picture.image.isNull()) return {};
    SharedShadow out;
    out.texture.reset(window->createTextureFromImage(picture.image));
    out.whole = QRectF(picture.origin, picture.image.deviceIndependentSize());
    out.scale = picture.image.width() / std::max(1.0, out.whole.width());
    shared.push_back({window, recipe, out.texture, out.whole, out.scale});
    return out;
}

}  // namespace

std::size_t keptShadowBytes() { return bytesOf(keptShadows()); }

QSGNode* ShadowItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<ShadowNode*>(old);
    if (!dirty_ && node) return node;
    dirty_ = false;
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    SharedShadow picture = sharedShadow(window(), {size(), radius_, shadows_, outsideOnly_, dpr});
    ++renders_;
    if (!picture.texture) {
        delete node;
        return nullptr;
    }
    if (!node) node = new ShadowNode;
    while (QSGNode* child = node->firstChild()) {
        node->removeChildNode(child);
        delete child;
    }
    const QRectF& whole = picture.whole;
    const double scale = picture.scale;
    for (const QRectF& part : shadowParts(whole, size(), radius_, outsideOnly_, 1 / dpr)) {
        if (part.isEmpty()) continue;
        QSGImageNode* image = window()->createImageNode();
        image->setFiltering(QSGTexture::Linear);
        image->setTexture(picture.texture.get());
        image->setRect(part);
        image->setSourceRect(
            QRectF((part.topLeft() - whole.topLeft()) * scale, part.size() * scale));
        node->appendChildNode(image);
    }
    node->texture = std::move(picture.texture);
    return node;
}

}  // namespace quillarene
