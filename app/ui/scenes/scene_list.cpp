/*
 * Lists the five scenes in a fixed order, pairing each name and number with its build function.
 */
#include "ui/scenes/scene_painter.h"

namespace quillarene {

const std::array<SceneEntry, kSceneCount> kScenes = {{
    {"neon-city", 7, &buildNeonCityScene},
    {"space", 21, &buildSpaceScene},
    {"forest", 33, &buildForestScene},
    {"racing", 55, &buildRacingScene},
    {"arcade", 77, &buildArcadeScene},
}};

}  // namespace quillarene
