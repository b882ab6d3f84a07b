/*
 * Builds each scene's painter on one shared clock and looks up scene names by wrapped index.
 */
#include "ui/scenes/scene_set.h"

#include "ui/style/scene_clock.h"

namespace quillarene {

SceneSet::SceneSet(Clock& clock, QObject* parent)
    : QObject(parent), clock_(std::make_unique<SceneClock>(clock)) {
    for (int i = 0; i < kSceneCount; ++i) painters_[i] = kScenes[i].build(clock_.get());
}

// Defaulted here, where SceneClock is complete; the painters die before the clock they were built
// on.
SceneSet::~SceneSet() = default;

QString SceneSet::name(int i) const { return QString::fromLatin1(kScenes[sceneIndex(i)].name); }

void SceneSet::dispose() { clock_->dispose(); }

}  // namespace quillarene
