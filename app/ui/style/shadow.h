#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QVariantList>
#include <cstddef>
#include <optional>

namespace quillarene {

struct BoxShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
    double spread = 0;
    bool operator==(const BoxShadow&) const = default;

    // The Gaussian's sigma for a blur radius (0: a hard edge).
    static double sigmaFor(double blurRadius) {
        return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
    }
    static BoxShadow fromVariant(const QVariant& v);
    QVariantMap toVariant() const;
};

// The glass panel's shadows: the drop shadow, then the glow when one is given.
QList<BoxShadow> glassShadows(bool isDark, const QColor& text, std::optional<QColor> glow);

// Shadows never reach further than this from the card.
inline constexpr double kShadowMargin = 400;

// The shadows of a rounded card of `size`, painted in list order. `outsideOnly` cuts the card's
// own outline out, so a translucent card never shows its shadow through itself. The image is in
// device pixels (dpr); `origin` is where its top-left corner sits in card coordinates.
struct ShadowImage {
    QImage image;
    QPointF origin;
};
ShadowImage renderShadows(const QSizeF& size, double radius, const QList<BoxShadow>& shadows,
                          bool outsideOnly, double dpr = 1);
// The same picture with every pixel blurred; renderShadows blurs a large card's straight edges
// once and repeats them.
ShadowImage renderShadowsWhole(const QSizeF& size, double radius, const QList<BoxShadow>& shadows,
                               bool outsideOnly, double dpr = 1);

// The shadow pictures the drawing thread keeps for new items of a recipe it has drawn: at most
// this many bytes (a bigger picture is not kept once it is uploaded).
inline constexpr std::size_t kShadowKeptBytes = 1 << 20;
std::size_t keptShadowBytes();

// An in-place Gaussian blur approximation (three box passes) of a single-channel buffer.
void gaussianBlur(std::vector<float>& data, int width, int height, double sigma);

// Paints box shadows around its own box, drawing outside its bounds as shadows do.
class ShadowItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QVariantList shadows READ shadowList WRITE setShadowList NOTIFY shadowsChanged)
    Q_PROPERTY(bool outsideOnly READ outsideOnly WRITE setOutsideOnly NOTIFY outsideOnlyChanged)
public:
    explicit ShadowItem(QQuickItem* parent = nullptr);

    double radius() const { return radius_; }
    void setRadius(double r);
    QVariantList shadowList() const;
    void setShadowList(const QVariantList& list);
    void setShadows(const QList<BoxShadow>& shadows);
    const QList<BoxShadow>& shadows() const { return shadows_; }
    bool outsideOnly() const { return outsideOnly_; }
    void setOutsideOnly(bool on);
    // How many times the shadow picture was rebuilt (the repaint rule is observable).
    int renders() const { return renders_; }

signals:
    void radiusChanged();
    void shadowsChanged();
    void outsideOnlyChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void invalidate();

    double radius_ = 0;
    QList<BoxShadow> shadows_;
    bool outsideOnly_ = false;
    bool dirty_ = true;
    int renders_ = 0;
};

// The glass panel's shadow: only outside the card.
// The base is named in full so that the QML type tools find it.
class OuterShadow : public quillarene::ShadowItem {
    Q_OBJECT
public:
    explicit OuterShadow(QQuickItem* parent = nullptr) : ShadowItem(parent) {
        setOutsideOnly(true);
    }
};

}  // namespace quillarene
