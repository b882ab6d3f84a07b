#pragma once

#include <QImage>
#include <QQuickWindow>
#include <QSGTexture>
#include <memory>
#include <vector>

#include "ui/scenes/scene_nodes.h"
#include "ui/scenes/scene_painter.h"
#include "ui/scenes/scene_tone.h"

// Textures a SceneView keeps of its own where the scene graph draws with OpenGL: the scene
// graph's textures can only be replaced whole, these take single rows and rectangles.
#if QT_CONFIG(opengl)

namespace quillarene {

// Whether the view can mix lined rows into a texture of its own: the scene graph draws with
// OpenGL and its context is current here.
bool canLayLined(QQuickWindow* window);

// The lined still's texture, from its two bakes (toned, premultiplied ARGB) with the lines'
// alpha; only the plain one is uploaded, and what the rows need of both is kept.
std::unique_ptr<QSGTexture> makeLined(QQuickWindow* window, SceneRootNode::Lined& lined,
                                      const ScenePicture& clean, const QImage& linedImage,
                                      double lineAlpha, bool opaque);

// Mixes this frame's lined rows into the texture and puts back the rows of the last frame
// that no line covers now; unchanged rows, and rows the lines leave as they are, are not
// uploaded again.
void layLined(SceneRootNode::Lined& lined, const std::vector<ScenePainter::LinedRow>& rows);

// A patched still's texture, from its first picture (`image`: toned, premultiplied, opaque).
std::unique_ptr<QSGTexture> makePatched(QQuickWindow* window, SceneRootNode::Patched& patched,
                                        const QImage& image);

// Uploads the rewritten rectangles of a patched still, and nothing else; under an overlay each
// is toned on the way, from a copy of its own.
void layPatched(SceneRootNode::Patched& patched, const SceneTone& tone);

}  // namespace quillarene

#endif
