/*
 * Draws an animated space scene by two routes that must agree. paint() does everything with
 * QPainter; frame() emits stars and shooting stars as geometry over a picture that the SpaceBase
 * from patcher() keeps up to date. Stars get their values once, in the constructor; after that,
 * positions and brightness follow from t and the size alone, through small static functions that
 * both routes call. The sky's colours stand twice, in paintBackground() and paintNebulae() and
 * again in skyAt(), so a change to one has to be made in the other. front() shares a picture of
 * moon and planet between SpaceBase and frame(), under a mutex.
 */
#include "ui/scenes/space_scene.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quillarene {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Speed is in pixels per second of t and radius in pixels, so neither scales with the area: at
// speed 5 a star needs 384 s to cross 1920 px.
struct StarLayer {
    int count;
    double speed, radius;
};
constexpr StarLayer kLayers[] = {{80, 5, 0.7}, {50, 12, 1.1}, {26, 26, 1.8}};

// fromRgba keeps the alpha byte; QColor's constructor from a QRgb would drop it and make the
// translucent stops opaque.
QColor argb(QRgb c) { return QColor::fromRgba(c); }

// Leaves the painter with no pen and the given brush, so code that strokes after it has to set its
// own pen first.
void fillDisc(QPainter& p, QPointF c, double r, const QBrush& brush) {
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawEllipse(c, r, r);
}

QRadialGradient radial(QPointF c, double r, std::initializer_list<SceneFrame::Stop> stops) {
    QRadialGradient g(c, r);
    for (const SceneFrame::Stop& s : stops) g.setColorAt(s.at, argb(s.colour));
    return g;
}

}  // namespace

// Position is a fraction of the width and height, radius a fraction of the longer side, and phase,
// in radians, keeps the four from swaying together.
const std::array<SpacePainter::Nebula, 4> SpacePainter::kNebulae = {{
    {0.25, 0.3, 0.55, 0xFF7C3AED, 0.0},
    {0.7, 0.22, 0.45, 0xFF22D3EE, 1.7},
    {0.55, 0.7, 0.5, 0xFFEC4899, 3.1},
    {0.12, 0.78, 0.4, 0xFF4F46E5, 4.6},
}};

// The offset shifts a star within its period: {11, 4, ...} starts its first full pass at t = 7,
// when (7 + 4) / 11 reaches 1.
const std::array<SpacePainter::ShootingStar, 3> SpacePainter::kShootingStars = {{
    {7, 0, 0.18, 0.45},
    {11, 4, 0.08, 0.6},
    {15, 9, 0.4, 0.35},
}};

SpacePainter::SpacePainter(const SceneClock* clock) : ScenePainter(21, clock) {
    for (int layer = 0; layer < 3; ++layer) {
        stars_[layer].reserve(kLayers[layer].count);
        for (int i = 0; i < kLayers[layer].count; ++i) {
            // The three draws stand in separate statements to fix their order; swapping them, or
            // changing a layer's count, gives different stars from there on.
            const double x = rnd();
            const double y = rnd();
            const double phase = rnd() * 6;
            stars_[layer].push_back({x, y, phase, kLayers[layer].speed, kLayers[layer].radius});
        }
    }
}

// Stars drift to the left and wrap at the width; the height stays put. Only x depends on t.
QPointF SpacePainter::starAt(const Star& s, QSizeF size, double t) {
    return {sceneWrap(s.x * size.width() - s.speed * t, size.width()), s.y * size.height()};
}

// Twinkles between 0.3 and 1, so a star never goes out: the sine is first mapped to 0..1, then to
// 0.3..1.
double SpacePainter::starAlpha(const Star& s, double t) {
    return (std::sin(s.phase + 1.6 * t) * 0.5 + 0.5) * 0.7 + 0.3;
}

// Sways about the resting place by 4% of the width and 3% of the height, with cycles of about 126
// s and 157 s. On a width of 1920 that is 77 px either way, at no more than about 4 px a second.
QPointF SpacePainter::nebulaCentre(const Nebula& n, QSizeF size, double t) {
    return {(n.x + 0.04 * std::sin(0.05 * t + n.phase)) * size.width(),
            (n.y + 0.03 * std::cos(0.04 * t + n.phase)) * size.height()};
}

std::optional<SpacePainter::Streak> SpacePainter::streak(const ShootingStar& s, QSizeF size,
                                                         double t) {
    // p is the place within the period and q the place within the visible part, its first 16%.
    // With period 7 and offset 0 the star shows for 1.12 s, and at t = 0.56, p = 0.08 and q = 0.5.
    const double p = sceneWrap((t + s.offset) / s.period, 1);
    if (p > 0.16) return std::nullopt;
    const double q = p / 0.16;
    const double w = size.width(), h = size.height();
    const double L = 0.1 * w * q;
    const QPointF dir(std::cos(s.angle), std::sin(s.angle));
    const QPointF head((0.55 + 0.5 * q) * w + dir.x() * L, s.height * h + dir.y() * L);
    // The tail grows from nothing and shrinks back to nothing, so the streak neither pops in nor
    // cuts off; it is longest, 0.14 of the width, at q = 0.5.
    const double T = 0.14 * w * std::sin(kPi * q);
    return Streak{head - dir * T, head};
}

// ---- The rows of the layer table ---------------------------------------------------------------

void SpacePainter::paintBackground(QPainter& p, QSizeF size) const {
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, argb(0xFF05030F));
    g.setColorAt(0.5, argb(0xFF0C0830));
    g.setColorAt(1, argb(0xFF130B3B));
    p.fillRect(QRectF(QPointF(0, 0), size), g);
}

void SpacePainter::paintMoon(QPainter& p, QSizeF size) const {
    const QPointF M = moonCentre(size);
    const double r = moonRadius(size);
    fillDisc(p, M, 3 * r, radial(M, 3 * r, {{0, 0x33B8C4FF}, {1, 0x00000000}}));
    // The gradient's centre sits up and to the left of the disc's, which makes the moon look lit
    // from there. The disc's far edge is about 1.42 r from it, just past the last stop, and takes
    // that stop's colour.
    const QPointF lit = M + QPointF(-0.3 * r, -0.3 * r);
    fillDisc(p, M, r, radial(lit, 1.4 * r, {{0, 0xFFEEF2FF}, {1, 0xFF9AA5D6}}));
}

// Strokes part of the ring, from start through sweep, in radians clockwise on screen.
// paintPlanet() calls it twice: start = pi gives the upper half, behind the planet, and start = 0
// the lower half, in front.
void SpacePainter::paintRing(QPainter& p, QSizeF size, double start, double sweep) const {
    const QPointF P = planetCentre(size);
    const double R = planetRadius(size);
    p.save();
    p.translate(P);
    p.rotate(-0.38 * 180 / kPi);
    // The squash turns the circle into an ellipse and applies to the pens too, so the band is
    // thinner at its front and back than at its sides.
    p.scale(1, 0.26);
    // Angles run clockwise on screen here and counter-clockwise in Qt's arcs.
    const QRectF circle(-1.55 * R, -1.55 * R, 3.1 * R, 3.1 * R);
    // Qt counts arcs in sixteenths of a degree, so pi becomes -2880.
    const int a = int(std::lround(-start * 180 / kPi * 16));
    const int s = int(std::lround(-sweep * 180 / kPi * 16));
    p.setBrush(Qt::NoBrush);
    QPen wide(argb(sceneAlpha(0xFFB9A7FF, 0.5)), 0.16 * R);
    // Flat caps end each half exactly at the joint. Caps that stuck out would overlap the other
    // half, and the translucent colour would show darker or brighter there.
    wide.setCapStyle(Qt::FlatCap);
    p.setPen(wide);
    p.drawArc(circle, a, s);
    QPen thin(argb(sceneAlpha(0xFFFFFFFF, 0.45)), 0.05 * R);
    thin.setCapStyle(Qt::FlatCap);
    p.setPen(thin);
    p.drawArc(circle, a, s);
    p.restore();
}

void SpacePainter::paintPlanet(QPainter& p, QSizeF size) const {
    const QPointF P = planetCentre(size);
    const double R = planetRadius(size);
    // The order makes the depth: far half of the ring, glow, body, bands, then the near half over
    // them all.
    paintRing(p, size, kPi, kPi);
    // The glow is clear up to 0.78 of its radius, about 0.92 R, and strongest near 1.06 R, so it
    // shows as a rim just outside the body painted next.
    fillDisc(p, P, 1.18 * R,
             radial(P, 1.18 * R, {{0.78, 0x00000000}, {0.9, 0x447C5CFF}, {1, 0x00000000}}));
    fillDisc(p, P, R,
             radial(P + QPointF(-0.4 * R, -0.4 * R), 1.5 * R,
                    {{0, 0xFF7A66FF}, {0.55, 0xFF35208F}, {1, 0xFF0A0526}}));
    QPen band(argb(sceneAlpha(0xFFFFFFFF, 0.05)), 0.05 * R);
    band.setCapStyle(Qt::FlatCap);
    p.setPen(band);
    for (int k = 0; k < 5; ++k) {
        const double y = P.y() - 0.55 * R + 0.26 * R * k;
        p.drawLine(QPointF(P.x() - 0.95 * R, y), QPointF(P.x() + 0.95 * R, y + 0.06 * R));
    }
    paintRing(p, size, 0, kPi);
}

void SpacePainter::paintNebulae(QPainter& p, QSizeF size, double t) const {
    const double longer = std::max(size.width(), size.height());
    for (const Nebula& n : kNebulae) {
        const QPointF c = nebulaCentre(n, size, t);
        const double r = n.radius * longer;
        fillDisc(p, c, r,
                 radial(c, r,
                        {{0, sceneAlpha(n.colour, 0.22)},
                         {0.5, sceneAlpha(n.colour, 0.07)},
                         {1, 0x00000000}}));
    }
}

// Draws the whole scene back to front. Stars go before the moon and planet, which cover them, and
// shooting stars go last, over everything; frame() has to give the same stacking.
void SpacePainter::paint(QPainter& p, QSizeF size, double t) const {
    paintBackground(p, size);
    paintNebulae(p, size, t);
    for (const auto& layer : stars_)
        for (const Star& s : layer)
            fillDisc(p, starAt(s, size, t), s.radius,
                     argb(sceneAlpha(0xFFFFFFFF, starAlpha(s, t))));
    paintMoon(p, size);
    paintPlanet(p, size);
    for (const ShootingStar& s : kShootingStars) {
        const auto line = streak(s, size, t);
        if (!line) continue;
        QLinearGradient g(line->tail, line->head);
        g.setColorAt(0, argb(0x00000000));
        g.setColorAt(1, argb(0xFFFFFFFF));
        QPen pen(QBrush(g), 2.2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(line->tail, line->head);
    }
}

// ---- The fast path -----------------------------------------------------------------------------
//
// The background and the nebulae are smooth and drift by a few pixels a second: with the moon
// and the planet over them they are one opaque picture of the whole area, composed on the CPU
// from the sky read on a grid of cells and rewritten only when a whole step of the sky's time
// has passed (and then uploaded only where its pixels changed). Stars and shooting stars are
// geometry over it.

namespace {

// The premultiplied colour of a gradient's stops at f (QPainter's interpolation).
void stopColour(std::initializer_list<SceneFrame::Stop> stops, double f, double out[4]) {
    const SceneFrame::Stop* prev = stops.begin();
    for (const SceneFrame::Stop& s : stops) {
        if (f <= s.at) {
            const double span = s.at - prev->at;
            // At or before the first stop prev and s are the same, the span is 0, and k = 1 picks
            // that stop's colour without a division by zero.
            const double k = span > 0 ? std::clamp((f - prev->at) / span, 0.0, 1.0) : 1.0;
            auto ch = [](QRgb c, int i) {
                const double a = qAlpha(c) / 255.0;
                const int v[4] = {qRed(c), qGreen(c), qBlue(c), 255};
                return v[i] / 255.0 * a;
            };
            for (int i = 0; i < 4; ++i)
                out[i] = ch(prev->colour, i) + (ch(s.colour, i) - ch(prev->colour, i)) * k;
            return;
        }
        prev = &s;
    }
    const QRgb c = (stops.end() - 1)->colour;
    const double a = qAlpha(c) / 255.0;
    out[0] = qRed(c) / 255.0 * a;
    out[1] = qGreen(c) / 255.0 * a;
    out[2] = qBlue(c) / 255.0 * a;
    out[3] = a;
}

}  // namespace

// Works out one point of what paintBackground() and paintNebulae() paint, without a QPainter. The
// background's place in its gradient is the point projected on the diagonal: 0 at the top left
// corner, 1 at the bottom right. The nebulae then go over it in table order, as they are painted.
QRgb SpacePainter::skyAt(QPointF q, QSizeF size, double t) {
    const double w = size.width(), h = size.height();
    double c[4];
    stopColour({{0, 0xFF05030F}, {0.5, 0xFF0C0830}, {1, 0xFF130B3B}},
               std::clamp((q.x() * w + q.y() * h) / (w * w + h * h), 0.0, 1.0), c);
    const double longer = std::max(w, h);
    for (const Nebula& n : kNebulae) {
        const QPointF centre = nebulaCentre(n, size, t);
        const double r = n.radius * longer;
        const double d = std::hypot(q.x() - centre.x(), q.y() - centre.y()) / r;
        // The last stop is fully clear, so a nebula adds nothing from its edge outwards.
        if (d >= 1) continue;
        double s[4];
        stopColour(
            {{0, sceneAlpha(n.colour, 0.22)}, {0.5, sceneAlpha(n.colour, 0.07)}, {1, 0x00000000}},
            d, s);
        // Source-over for premultiplied colours. The background is opaque and stays so, hence only
        // three channels are kept.
        for (int i = 0; i < 3; ++i) c[i] = s[i] + c[i] * (1 - s[3]);
    }
    auto ch = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return qRgb(ch(c[0]), ch(c[1]), ch(c[2]));
}

QRectF SpacePainter::stillBounds(int, QSizeF size) const { return QRectF(QPointF(0, 0), size); }

// The nebulae are held at t = 0 here; their drift comes from the patcher. Stars are left out
// because frame() adds them.
void SpacePainter::paintStill(int, QPainter& p, QSizeF size) const {
    paintBackground(p, size);
    paintNebulae(p, size, 0);
    paintMoon(p, size);
    paintPlanet(p, size);
}

std::shared_ptr<const SparsePicture> SpacePainter::front(QSize size) const {
    // The lock is held through the bake, so callers arriving together get one picture instead of
    // each painting their own.
    std::lock_guard<std::mutex> lock(frontLock_);
    std::shared_ptr<const SparsePicture> held = front_.lock();
    // The held size is compared with the enlarged one, as that is what was baked; an empty size
    // gives a 1 x 1 picture. One size is remembered: asking for another replaces the entry, while
    // holders of the old picture keep it.
    if (!held || held->size() != size.expandedTo(QSize(1, 1))) {
        QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        prepare(p);
        paintMoon(p, QSizeF(size));
        paintPlanet(p, QSizeF(size));
        p.end();
        held = std::make_shared<const SparsePicture>(image);
        front_ = held;
    }
    return held;
}

namespace {

// Cells of about 48 px over the area; an even number of rows puts a corner row on the middle
// line, where a backdrop's overlay gradient turns.
QSize skyCells(QSizeF size) {
    // For 1920 x 1080 this gives 40 columns and 24 rows of 45 px, and corner row 12 lies at 540.
    return {std::max(1, int(std::ceil(size.width() / 48))),
            2 * std::max(1, int(std::ceil(size.height() / 96)))};
}

// The whole area: the sky read at the corners of a grid of cells and interpolated between them
// (it is smooth), under the moon and the planet, composed on the CPU. The sky's time is t in
// whole steps, so a picture holds for a step and is a function of that step alone.
class SpaceBase final : public ScenePatcher {
public:
    SpaceBase(const SpacePainter& painter, QSizeF size)
        : size_(size), front_(painter.front(size.toSize())) {}

    // Brings the image to the step that holds t and appends the changed areas to dirty; within the
    // same step it touches neither. Cells whose corners hold are skipped, so the image must still
    // contain what the last call wrote, at the same size. It must have 32-bit pixels and be no
    // larger than the front picture.
    void update(QImage& image, double t, std::vector<QRect>& dirty) override {
        const auto step = qint64(std::floor(t / SpacePainter::kSkyStep));
        if (drawn_ && step == step_) return;
        const bool fresh = !drawn_;
        drawn_ = true;
        step_ = step;
        const double at = double(step) * SpacePainter::kSkyStep;
        const QSize cells = skyCells(size_);
        const int W = image.width(), H = image.height();
        const double cw = size_.width() / cells.width(), ch = size_.height() / cells.height();
        // Corner colours, straight from the layer table.
        const int cx = cells.width() + 1;
        // Corner colours, straight from the layer table, in whole steps of 8 bits: the sky
        // drifts by a fraction of a step a second, so most corners hold from one step to the
        // next, and a cell whose four corners hold keeps its pixels.
        const size_t count = size_t(cx) * size_t(cells.height() + 1);
        // Keeps the last step's corners for comparison and reuses the older buffer, whose entries
        // are all overwritten below.
        corners_.swap(lastCorners_);
        corners_.resize(count);
        for (int j = 0; j <= cells.height(); ++j)
            for (int i = 0; i <= cells.width(); ++i)
                corners_[size_t(j) * size_t(cx) + size_t(i)] =
                    SpacePainter::skyAt(QPointF(i * cw, j * ch), size_, at);
        if (lastCorners_.size() != count) lastCorners_.assign(count, 0);
        changed_.assign(size_t(cells.width()) * size_t(cells.height()), 0);
        for (int j = 0; j < cells.height(); ++j)
            for (int i = 0; i < cells.width(); ++i) {
                const size_t c = size_t(j) * size_t(cx) + size_t(i);
                bool moved = fresh;
                // A pixel depends on all four corners of its cell, so one changed corner is enough
                // to redo the cell. Corners are stored cx to a row, one more than the cells.
                for (size_t k : {c, c + 1, c + size_t(cx), c + size_t(cx) + 1})
                    moved = moved || corners_[k] != lastCorners_[k];
                changed_[size_t(j) * size_t(cells.width()) + size_t(i)] = moved;
            }
        // The pixels of each cell column: those whose centres lie in it.
        starts_.assign(size_t(cells.width()) + 1, W);
        // Running from right to left leaves the smallest x of each column in place. With W = 100
        // and 3 columns, starts_ becomes 0, 33, 67, 100; the last entry closes the last column.
        for (int x = W - 1; x >= 0; --x)
            starts_[size_t(std::min(int((x + 0.5) / cw), cells.width() - 1))] = x;
        starts_[0] = 0;
        // A column with no pixel centre in it still holds W; taking its right neighbour's start
        // makes its range empty.
        for (int i = cells.width() - 1; i > 0; --i)
            starts_[size_t(i)] = std::min(starts_[size_t(i)], starts_[size_t(i) + 1]);
        const int tileColumns = (W + kTile - 1) / kTile, tileRows = (H + kTile - 1) / kTile;
        tiles_.assign(size_t(tileColumns) * size_t(tileRows), 0);
        column_.resize(size_t(cx) * 3);
        for (int y = 0; y < H; ++y) {
            const double fy = (y + 0.5) / ch;
            const int j = std::min(int(fy), cells.height() - 1);
            const uchar* rowChanged = changed_.data() + size_t(j) * size_t(cells.width());
            if (std::none_of(rowChanged, rowChanged + cells.width(), [](uchar c) { return c; }))
                continue;
            const float v = float(std::clamp(fy - j, 0.0, 1.0));
            const QRgb* top = corners_.data() + size_t(j) * size_t(cx);
            const QRgb* bottom = top + cx;
            // Interpolates down the cell once per corner column for this row, leaving only the
            // step across for each pixel.
            for (int k = 0; k < cx; ++k) {
                const QRgb t = top[k], b = bottom[k];
                float* o = column_.data() + size_t(k) * 3;
                o[0] = float(qRed(t)) + float(qRed(b) - qRed(t)) * v;
                o[1] = float(qGreen(t)) + float(qGreen(b) - qGreen(t)) * v;
                o[2] = float(qBlue(t)) + float(qBlue(b) - qBlue(t)) * v;
            }
            const quint32* front = front_->scanLine(y, frontRow_);
            quint32* out = reinterpret_cast<quint32*>(image.scanLine(y));
            uchar* tiles = tiles_.data() + size_t(y / kTile) * size_t(tileColumns);
            for (int i = 0; i < cells.width(); ++i) {
                if (!rowChanged[i]) continue;
                const float* l = column_.data() + size_t(i) * 3;
                const float* r = l + 3;
                for (int x = starts_[size_t(i)]; x < starts_[size_t(i) + 1]; ++x) {
                    const quint32 f = front[x];
                    // The share of the sky that the front lets through. Where the front is opaque
                    // its pixel is taken as it is.
                    const unsigned keep = 255 - (f >> 24);
                    quint32 value;
                    if (keep == 0) {
                        value = f;
                    } else {
                        const float u = float(std::clamp((x + 0.5) / cw - i, 0.0, 1.0));
                        const float share = float(keep) / 255.0f;
                        auto channel = [&](int k, int shift) {
                            // The front is premultiplied, so it is added unscaled: with alpha 51
                            // the share is 0.8, and red 40 over a sky red of 20 gives 40 + 16 =
                            // 56. The cap at 255 keeps a rounding excess from spilling into the
                            // next channel.
                            const float sky = l[k] + (r[k] - l[k]) * u;
                            return std::min(
                                255u, quint32(float((f >> shift) & 0xFF) + sky * share + 0.5f));
                        };
                        value = 0xFF000000u | (channel(0, 16) << 16) | (channel(1, 8) << 8) |
                                channel(2, 0);
                    }
                    // On the first call the image's old content means nothing, so every tile is
                    // reported even where a pixel happens to match.
                    if (fresh || out[x] != value) tiles[x / kTile] = 1;
                    out[x] = value;
                }
            }
        }
        for (int ty = 0; ty < tileRows; ++ty) {
            const uchar* row = tiles_.data() + size_t(ty) * size_t(tileColumns);
            for (int tx = 0; tx < tileColumns;) {
                if (!row[tx]) {
                    ++tx;
                    continue;
                }
                // Joins neighbouring changed tiles of a row into one rectangle, cut off at the
                // image's edge: with W = 100, tiles 2 and 3 give x = 64 and width 36.
                int end = tx;
                while (end < tileColumns && row[end]) ++end;
                dirty.push_back(QRect(tx * kTile, ty * kTile, std::min(W, end * kTile) - tx * kTile,
                                      std::min(H, (ty + 1) * kTile) - ty * kTile));
                tx = end;
            }
        }
    }

private:
    static constexpr int kTile = 32;
    QSizeF size_;
    std::shared_ptr<const SparsePicture> front_;
    std::vector<quint32> frontRow_;
    bool drawn_ = false;
    qint64 step_ = 0;
    std::vector<QRgb> corners_, lastCorners_;
    std::vector<float> column_;
    std::vector<int> starts_;
    std::vector<uchar> tiles_, changed_;
};

}  // namespace

// The index is ignored, as stillCount() is 1. Creating the patcher bakes the front picture, or
// takes the one already held.
std::unique_ptr<ScenePatcher> SpacePainter::patcher(int, QSizeF size) const {
    return std::make_unique<SpaceBase>(*this, size);
}

void SpacePainter::frame(SceneFrame& out, QSizeF size, double t) const {
    out.still(kBase);
    // Stars lie under the moon and the planet: each is drawn over the picture with the share
    // of it that those let through where it lies.
    const std::shared_ptr<const SparsePicture> cover = front(size.toSize());
    for (const auto& layer : stars_)
        for (const Star& s : layer) {
            const QPointF c = starAt(s, size, t);
            // The centre can lie past the last pixel when a fractional size was rounded down: at
            // width 100.4, x = 100.2 has to read column 99.
            const int x = std::clamp(int(c.x()), 0, cover->width() - 1),
                      y = std::clamp(int(c.y()), 0, cover->height() - 1);
            // One pixel under the centre decides for the whole star: alpha 51 there lets 0.8
            // through, so a star at 0.5 is drawn at 0.4.
            const double through = 1 - qAlpha(cover->pixel(x, y)) / 255.0;
            if (through <= 0) continue;
            out.disc(c, s.radius, sceneAlpha(0xFFFFFFFF, starAlpha(s, t) * through));
        }
    for (const ShootingStar& s : kShootingStars)
        if (const auto line = streak(s, size, t))
            out.line(line->tail, line->head, 2.2, 0x00000000, 0xFFFFFFFF, SceneFrame::Cap::Round);
}

std::unique_ptr<ScenePainter> buildSpaceScene(const SceneClock* clock) {
    return std::make_unique<SpacePainter>(clock);
}

}  // namespace quillarene
