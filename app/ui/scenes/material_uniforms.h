#pragma once

#include <QByteArray>
#include <QMatrix4x4>
#include <QSGMaterialShader>
#include <cstring>

namespace quillarene {

// The head every one of our material shaders' uniform blocks starts with: the combined matrix
// (64 bytes) and the opacity (4 bytes at 64), each written only when it changed.
inline void writeMatrixAndOpacity(QSGMaterialShader::RenderState& state, QByteArray* buf) {
    if (state.isMatrixDirty()) {
        const QMatrix4x4 m = state.combinedMatrix();
        std::memcpy(buf->data(), m.constData(), 64);
    }
    if (state.isOpacityDirty()) {
        const float opacity = state.opacity();
        std::memcpy(buf->data() + 64, &opacity, 4);
    }
}

}  // namespace quillarene
