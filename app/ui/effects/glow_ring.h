#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QVariantList>
#include <QVector4D>
#include <vector>

namespace quillarene {

// The glow ring's look across the panel's outline, as a function of the signed distance d from
// the outline (negative inside): a sharp line and a soft band (a stroke under a Gaussian blur).
struct GlowRingLook {
    double reach = 48;  // d runs from -reach to +reach
    double lineWidth = 1.8;
    double lineAlpha = 0.95;
    double bandWidth = 7;
    double bandSigma = 14;
    double bandAlpha = 0.55;

    bool operator==(const GlowRingLook&) const = default;
};

// The look baked into one row: texel i holds d = ((i + 0.5) / width * 2 - 1) * reach, the
// line's alpha in red and the band's in green. Beyond [inner, outer] every texel is zero, so
// a mesh that stops there leaves out nothing that shows.
struct GlowRingProfile {
    QImage row;        // Format_RGBA8888
    double inner = 0;  // the innermost d worth drawing (negative)
    double outer = 0;  // the outermost
};
GlowRingProfile glowRingProfile(const GlowRingLook& look, int width = 512);

// One corner of a ring triangle, in px of the ring's item: `sweep` is the turn (0..1, unwrapped
// within its triangle) at which the sweep sees the point from the panel's centre, `across` the
// profile's texture coordinate of its distance d.
struct GlowRingVertex {
    float x, y, sweep, across;
};

// Triangles (three vertices each) over the band only: from d = inner to d = outer around a
// rounded panel that lies `reach` inside an item of `size`. The panel's middle, the item's
// corners and the band's invisible rims are never covered, and nothing is covered twice.
std::vector<GlowRingVertex> glowRingMesh(QSizeF size, double radius, double reach, double inner,
                                         double outer);

// The ring's light drawn on the band's mesh: the colour sweep is worked out per fragment from
// the interpolated turn, the profile from one texture; only the turn changes as it turns.
class GlowRingBand : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(double reach READ reach WRITE setReach NOTIFY changed)
    Q_PROPERTY(double turn READ turn WRITE setTurn NOTIFY turnChanged)
    // Five sweep colours (not premultiplied) and the three inner stops (the fourth is 1).
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(QVector4D stops READ stops WRITE setStops NOTIFY changed)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
    Q_PROPERTY(double lineAlpha READ lineAlpha WRITE setLineAlpha NOTIFY changed)
    Q_PROPERTY(double bandWidth READ bandWidth WRITE setBandWidth NOTIFY changed)
    Q_PROPERTY(double bandSigma READ bandSigma WRITE setBandSigma NOTIFY changed)
    Q_PROPERTY(double bandAlpha READ bandAlpha WRITE setBandAlpha NOTIFY changed)
    // Triangles in the mesh drawn last (tests read it).
    Q_PROPERTY(int triangles READ triangles NOTIFY changed)
public:
    explicit GlowRingBand(QQuickItem* parent = nullptr);
    ~GlowRingBand() override;

    double radius() const { return radius_; }
    void setRadius(double v);
    double reach() const { return look_.reach; }
    void setReach(double v);
    double turn() const { return turn_; }
    void setTurn(double v);
    QVariantList colors() const;
    void setColors(const QVariantList& list);
    QVector4D stops() const { return stops_; }
    void setStops(const QVector4D& v);
    double lineWidth() const { return look_.lineWidth; }
    void setLineWidth(double v);
    double lineAlpha() const { return look_.lineAlpha; }
    void setLineAlpha(double v);
    double bandWidth() const { return look_.bandWidth; }
    void setBandWidth(double v);
    double bandSigma() const { return look_.bandSigma; }
    void setBandSigma(double v);
    double bandAlpha() const { return look_.bandAlpha; }
    void setBandAlpha(double v);
    int triangles() const { return triangles_; }

signals:
    void changed();
    void turnChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void setLook(double GlowRingLook::*field, double v);
    void reshape();

    GlowRingLook look_;
    double radius_ = 30;
    double turn_ = 0;
    QColor colors_[5] = {Qt::white, Qt::white, Qt::white, Qt::white, Qt::white};
    QVector4D stops_{0.2f, 0.28f, 0.5f, 1.0f};
    bool meshDirty_ = true;
    bool profileDirty_ = true;
    int triangles_ = 0;
};

}  // namespace quillarene
