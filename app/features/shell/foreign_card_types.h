#pragma once

// How the Quillarene QML module shows the cards: the brand, the weather, the transfer flow, the
// clock and the date. The layers below features stay free of QML registration: each of their types
// is named once, in one of the foreign_*_types.h headers beside this one.

#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QQmlEngine>

#include "ui/cards/brand.h"
#include "ui/cards/clock_face.h"
#include "ui/cards/date_face.h"
#include "ui/cards/transfer_flow.h"
#include "ui/cards/weather_face.h"
#include "ui/cards/weather_glyph.h"
#include "ui/text/cross_switch.h"

namespace quillarene::foreign {

// Made per engine; making it gives that engine the brand picture provider.
struct BrandType {
    Q_GADGET
    QML_FOREIGN(quillarene::Brand)
    QML_NAMED_ELEMENT(Brand)
    QML_SINGLETON
public:
    static Brand* create(QQmlEngine* engine, QJSEngine*) {
        Brand::install(*engine);
        return new Brand;
    }
};

// The weather glyph and card, the transfer flow.
struct WeatherGlyphType {
    Q_GADGET
    QML_FOREIGN(quillarene::WeatherGlyph)
    QML_NAMED_ELEMENT(WeatherGlyph)
};

struct WeatherFaceType {
    Q_GADGET
    QML_FOREIGN(quillarene::WeatherFace)
    QML_VALUE_TYPE(weatherFace)
};

struct FlowLaneType {
    Q_GADGET
    QML_FOREIGN(quillarene::FlowLane)
    QML_NAMED_ELEMENT(FlowLane)
};

struct TransferRingType {
    Q_GADGET
    QML_FOREIGN(quillarene::TransferRing)
    QML_NAMED_ELEMENT(TransferRing)
};

// The clock and the date card: their faces, and the slot that cross-switches a digit or a day.
struct CrossSwitchType {
    Q_GADGET
    QML_FOREIGN(quillarene::CrossSwitch)
    QML_NAMED_ELEMENT(CrossSwitch)
    QML_UNCREATABLE("made by a clock or date face")
};

struct ClockFaceType {
    Q_GADGET
    QML_FOREIGN(quillarene::ClockFace)
    QML_NAMED_ELEMENT(ClockFace)
};

struct DateFaceType {
    Q_GADGET
    QML_FOREIGN(quillarene::DateFace)
    QML_NAMED_ELEMENT(DateFace)
};

}  // namespace quillarene::foreign
