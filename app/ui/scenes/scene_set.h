#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <memory>

#include "base/clock.h"
#include "ui/scenes/scene_painter.h"

namespace quillarene {

class SceneClock;

// One scene clock and the five scene painters built on it, once. The living backdrop owns one
// and hands it to every SceneView it shows, so switching slides never rebuilds a painter's
// element lists. QML type `SceneSet` (uncreatable); the backdrop makes it in C++ or reads it
// from its own object.
class SceneSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillarene::SceneClock* clock READ clock CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)
public:
    explicit SceneSet(Clock& clock = SystemClock::instance(), QObject* parent = nullptr);
    ~SceneSet() override;

    SceneClock* clock() const { return clock_.get(); }
    int count() const { return kSceneCount; }
    // The painter of scene i (mod 5).
    const ScenePainter& painter(int i) const { return *painters_[sceneIndex(i)]; }
    Q_INVOKABLE QString name(int i) const;
    // Stops the clock for good (the backdrop's dispose).
    Q_INVOKABLE void dispose();

private:
    std::unique_ptr<SceneClock> clock_;
    std::array<std::unique_ptr<ScenePainter>, kSceneCount> painters_;
};

}  // namespace quillarene
