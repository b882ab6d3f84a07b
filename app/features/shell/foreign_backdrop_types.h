#pragma once

// How the Quillarene QML module shows the backdrops and the animated scenes. The layers below
// features stay free of QML registration: each of their types is named once, in one of the
// foreign_*_types.h headers beside this one.

#include <QtQml/qqmlregistration.h>

#include "ui/backdrops/art_backdrop.h"
#include "ui/backdrops/backdrop.h"
#include "ui/backdrops/backdrop_layers.h"
#include "ui/backdrops/living_backdrop.h"
#include "ui/scenes/backdrop_overlay.h"
#include "ui/scenes/scene_set.h"
#include "ui/scenes/scene_view.h"
#include "ui/style/scene_clock.h"

namespace quillarene::foreign {

struct BackdropTrackerType {
    Q_GADGET
    QML_FOREIGN(quillarene::BackdropTracker)
    QML_NAMED_ELEMENT(BackdropTracker)
};

// The living and art backdrops' states and their still layers.
struct LivingBackdropStateType {
    Q_GADGET
    QML_FOREIGN(quillarene::LivingBackdropState)
    QML_NAMED_ELEMENT(LivingBackdropState)
};

struct ArtBackdropStateType {
    Q_GADGET
    QML_FOREIGN(quillarene::ArtBackdropState)
    QML_NAMED_ELEMENT(ArtBackdropState)
};

struct NeonFieldType {
    Q_GADGET
    QML_FOREIGN(quillarene::NeonField)
    QML_NAMED_ELEMENT(NeonField)
};

struct VignetteType {
    Q_GADGET
    QML_FOREIGN(quillarene::Vignette)
    QML_NAMED_ELEMENT(Vignette)
};

struct BackdropOverlayType {
    Q_GADGET
    QML_FOREIGN(quillarene::BackdropOverlay)
    QML_NAMED_ELEMENT(BackdropOverlay)
};

struct SceneClockType {
    Q_GADGET
    QML_FOREIGN(quillarene::SceneClock)
    QML_NAMED_ELEMENT(SceneClock)
    QML_UNCREATABLE("made in C++")
};

// Scene engine: the animated scenes' item and the set of painters a backdrop shares.
struct SceneViewType {
    Q_GADGET
    QML_FOREIGN(quillarene::SceneView)
    QML_NAMED_ELEMENT(SceneView)
};

struct SceneSetType {
    Q_GADGET
    QML_FOREIGN(quillarene::SceneSet)
    QML_NAMED_ELEMENT(SceneSet)
    QML_UNCREATABLE("made in C++ by the backdrop")
};

}  // namespace quillarene::foreign
