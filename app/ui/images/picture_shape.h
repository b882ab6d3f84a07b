#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector4D>
#include <optional>

namespace quillarene {

// The part of a picture (in texture coordinates: x, y, width, height) that covers a box;
// `top` keeps the top edge, else the picture is centred.
QVector4D coverCrop(double pictureWidth, double pictureHeight, double boxWidth, double boxHeight,
                    bool top);

// A decoded picture made ready to show as it is, one texel a pixel: cropped and scaled to
// cover its box, with round corners, the caption's shade at the foot (black from clear at its
// top to `shadeAlpha` at the bottom, `shadeHeight` high) and a border ring `borderWidth`
// inside the edge. Sizes are in device pixels. A card drawn so is one plain textured quad
// instead of a per-pixel program.
struct PictureShape {
    QSize box;
    double radius = 0;
    double shadeHeight = 0;
    double shadeAlpha = 0;
    double borderWidth = 0;
    QColor border;
    bool top = false;

    bool operator==(const PictureShape&) const = default;

    // A short text that carries the shape in an image source; fromText refuses any other text.
    QString toText() const;
    static std::optional<PictureShape> fromText(const QString& text);

    // The shaped picture (premultiplied), exactly box large; a null picture stays null. When
    // every pixel outside the four corner squares came out fully opaque, the picture is marked
    // so (see opaqueInside): those pixels can then be drawn without blending.
    QImage apply(const QImage& picture) const;

    // The side, in device pixels, of the corner squares outside which a shaped picture of an
    // opaque source has no see-through pixel.
    int cornerSide() const;
};

// The mark apply leaves on a picture opaque outside its corners; a texture made from such a
// picture carries the same name as a property.
inline constexpr char kOpaqueInsideMark[] = "quillarene.opaqueInside";
bool opaqueInside(const QImage& shaped);

}  // namespace quillarene
