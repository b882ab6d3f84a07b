#pragma once

// How the Quillarene QML module shows the kit's controls, effects and pictures. The layers below
// features stay free of QML registration: each of their types is named once, in one of the
// foreign_*_types.h headers beside this one. A process-wide object handed to QML as a singleton
// keeps C++ ownership, so no engine deletes it.

#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QQmlEngine>

#include "ui/controls/glyph.h"
#include "ui/controls/otp_code.h"
#include "ui/controls/press_keys.h"
#include "ui/controls/qr_view.h"
#include "ui/controls/steam_glyph.h"
#include "ui/controls/tab_by_place.h"
#include "ui/controls/toast.h"
#include "ui/controls/wheel_hscroll.h"
#include "ui/effects/cross_fade.h"
#include "ui/effects/glow_ring.h"
#include "ui/effects/gradient_box.h"
#include "ui/effects/loop.h"
#include "ui/images/cover_image.h"
#include "ui/images/game_pic.h"

namespace quillarene::foreign {

struct ToastType {
    Q_GADGET
    QML_FOREIGN(quillarene::Toast)
    QML_NAMED_ELEMENT(Toast)
    QML_SINGLETON
public:
    static Toast* create(QQmlEngine*, QJSEngine*) {
        Toast* toast = &Toast::instance();
        QJSEngine::setObjectOwnership(toast, QJSEngine::CppOwnership);
        return toast;
    }
};

struct GlyphType {
    Q_GADGET
    QML_FOREIGN(quillarene::Glyph)
    QML_NAMED_ELEMENT(Glyph)
};

struct LoadingDotsType {
    Q_GADGET
    QML_FOREIGN(quillarene::LoadingDots)
    QML_NAMED_ELEMENT(LoadingDots)
};

struct QrPainterType {
    Q_GADGET
    QML_FOREIGN(quillarene::QrPainter)
    QML_NAMED_ELEMENT(QrPainter)
};

struct OtpCodeType {
    Q_GADGET
    QML_FOREIGN(quillarene::OtpCode)
    QML_NAMED_ELEMENT(OtpCode)
};

struct PressKeysType {
    Q_GADGET
    QML_FOREIGN(quillarene::PressKeys)
    QML_NAMED_ELEMENT(PressKeys)
};

struct TabByPlaceType {
    Q_GADGET
    QML_FOREIGN(quillarene::TabByPlace)
    QML_NAMED_ELEMENT(TabByPlace)
};

struct WheelHScrollType {
    Q_GADGET
    QML_FOREIGN(quillarene::WheelHScroll)
    QML_NAMED_ELEMENT(WheelHScroll)
};

// Phone login and the Steam chip: the chip's glyph and the spinner's arc.
struct SteamGlyphType {
    Q_GADGET
    QML_FOREIGN(quillarene::SteamGlyph)
    QML_NAMED_ELEMENT(SteamGlyph)
};

struct ArcRingType {
    Q_GADGET
    QML_FOREIGN(quillarene::ArcRing)
    QML_NAMED_ELEMENT(ArcRing)
};

struct LoopType {
    Q_GADGET
    QML_FOREIGN(quillarene::LoopController)
    QML_NAMED_ELEMENT(Loop)
};

struct GradientBoxType {
    Q_GADGET
    QML_FOREIGN(quillarene::GradientBox)
    QML_NAMED_ELEMENT(GradientBox)
};

struct GlowRingBandType {
    Q_GADGET
    QML_FOREIGN(quillarene::GlowRingBand)
    QML_NAMED_ELEMENT(GlowRingBand)
};

// The keyed cross-fade and the bounded cover picture.
struct CrossFadeType {
    Q_GADGET
    QML_FOREIGN(quillarene::CrossFade)
    QML_NAMED_ELEMENT(CrossFade)
};

struct CoverImageType {
    Q_GADGET
    QML_FOREIGN(quillarene::CoverImage)
    QML_NAMED_ELEMENT(CoverImage)
};

// A picture's chain of addresses through the agent's image provider.
struct GamePicStateType {
    Q_GADGET
    QML_FOREIGN(quillarene::GamePicState)
    QML_NAMED_ELEMENT(GamePicState)
};

// A shaped picture's texture drawn as it is, the inside without blending.
struct ShapedPictureType {
    Q_GADGET
    QML_FOREIGN(quillarene::ShapedPicture)
    QML_NAMED_ELEMENT(ShapedPicture)
};

}  // namespace quillarene::foreign
