/*
 * Keeps two kinds of still layer in OpenGL textures of the view's own, so that a frame can send
 * single rows or rectangles in place of a whole picture. makeLined() or makePatched() creates the
 * texture, stores its id in the root node's record and wraps it for the scene graph; layLined() or
 * layPatched() later updates it through that id. The uploads need a current context and run inside
 * a GlUploadScope, which puts back the binding and unpack settings they change. Deleting the
 * texture falls to the root node, through dropLined() and dropPatched().
 */
#include "ui/scenes/scene_gl_textures.h"

#if QT_CONFIG(opengl)

#include <QtQuick/qsgtexture_platform.h>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSGRendererInterface>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace quillarene {

namespace {

// Saves and restores the OpenGL state the row uploads touch, so the scene graph's own view of
// it stays true.
class GlUploadScope {
public:
    // Row length can be set on desktop OpenGL and from OpenGL ES 3 on, so an older ES context is
    // not asked for it. Uploads start from 0, which means rows exactly as long as the uploaded
    // rectangle.
    explicit GlUploadScope(QOpenGLContext* gl)
        : f_(gl->functions()), rowLength_(!gl->isOpenGLES() || gl->format().majorVersion() >= 3) {
        f_->glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        f_->glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
        f_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (rowLength_) {
            f_->glGetIntegerv(kUnpackRowLength, &length_);
            f_->glPixelStorei(kUnpackRowLength, 0);
        }
    }
    ~GlUploadScope() {
        f_->glBindTexture(GL_TEXTURE_2D, GLuint(texture_));
        f_->glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
        if (rowLength_) f_->glPixelStorei(kUnpackRowLength, length_);
    }
    QOpenGLFunctions* operator->() const { return f_; }

private:
    static constexpr GLenum kUnpackRowLength = 0x0CF2;
    QOpenGLFunctions* f_;
    bool rowLength_;
    GLint texture_ = 0, alignment_ = 4, length_ = 0;
};

// A new texture of size w x h that draws unfiltered and clamps at its edges, filled from
// `pixels` (in `format`, RGBA-ordered bytes); the caller owns its id.
GLuint newNearestTexture(const GlUploadScope& gl, int w, int h, GLenum format, const void* pixels) {
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    // The default minifying filter expects mipmaps, and this texture has a single level: without
    // this line it would count as incomplete and could not be sampled.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    return id;
}

// Premultiplied ARGB32 words as RGBA bytes, the order the texture takes.
void toRgba(const QImage& image, const QRect& r, std::vector<quint32>& out) {
    out.resize(size_t(r.width()) * size_t(r.height()));
    quint32* to = out.data();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const quint32* from = reinterpret_cast<const quint32*>(image.constScanLine(y)) + r.left();
        // In a little-endian word, 0xAARRGGBB has to become 0xAABBGGRR: alpha and green stay, red
        // and blue change places, so 0xFF102030 turns into 0xFF302010. On a big-endian machine a
        // rotation by eight bits gives the same byte order.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            for (int x = 0; x < r.width(); ++x) {
                const quint32 p = from[x];
                *to++ = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
            }
        } else {
            for (int x = 0; x < r.width(); ++x) *to++ = (from[x] << 8) | (from[x] >> 24);
        }
    }
}

// Desktop OpenGL takes the picture's own byte order (BGRA) and rows of it in place; OpenGL ES
// takes RGBA, converted first.
bool takesBgra() {
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    return gl && !gl->isOpenGLES();
}
constexpr GLenum kBgra = 0x80E1;
constexpr GLenum kUnpackRowLength = 0x0CF2;

// Uploads rectangle `r` of the texture from `from`, whose pixel (0, 0) is the texture's `at`.
void layRect(const GlUploadScope& gl, const QImage& from, QPoint at, const QRect& r,
             std::vector<quint32>& scratch) {
    // With `at` (40, 10), a rectangle that starts at (40, 10) in the texture is read from (0, 0)
    // of the source.
    const QRect source = r.translated(-at);
    if (takesBgra()) {
        // Row length counts pixels, not bytes. It lets the rectangle be read straight out of a
        // wider picture: taking 50 columns from an image 200 wide skips the other 150 on the way
        // to the next row.
        gl->glPixelStorei(kUnpackRowLength, GLint(from.bytesPerLine() / 4));
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, r.x(), r.y(), r.width(), r.height(), kBgra,
                            GL_UNSIGNED_BYTE,
                            from.constScanLine(source.y()) + qsizetype(source.x()) * 4);
        return;
    }
    toRgba(from, source, scratch);
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, r.x(), r.y(), r.width(), r.height(), GL_RGBA,
                        GL_UNSIGNED_BYTE, scratch.data());
}

}  // namespace

bool canLayLined(QQuickWindow* window) {
    return window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL &&
           QOpenGLContext::currentContext();
}

std::unique_ptr<QSGTexture> makeLined(QQuickWindow* window, SceneRootNode::Lined& lined,
                                      const ScenePicture& clean, const QImage& linedImage,
                                      double lineAlpha, bool opaque) {
    const QImage plain = clean.image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    lined.bake = LinedBake(plain, linedImage.convertToFormat(QImage::Format_RGBA8888_Premultiplied),
                           lineAlpha);
    lined.rect = clean.rect.toAlignedRect();
    // No row counts as mixed yet, which matches the clean bake uploaded below; layLined() relies
    // on `rows` describing what the texture holds.
    lined.rows.clear();
    lined.worked.clear();
    lined.scratch.assign(size_t(plain.width()) * 4, 0);
    GlUploadScope gl(QOpenGLContext::currentContext());
    const GLuint id =
        newNearestTexture(gl, plain.width(), plain.height(), GL_RGBA, plain.constBits());
    // The wrapper made below doesn't own the native texture, so the id is kept here for
    // dropLined() to delete.
    lined.id = id;
    return std::unique_ptr<QSGTexture>(QNativeInterface::QSGOpenGLTexture::fromNative(
        id, window, plain.size(),
        opaque ? QQuickWindow::CreateTextureOptions() : QQuickWindow::TextureHasAlphaChannel));
}

void layLined(SceneRootNode::Lined& lined, const std::vector<ScenePainter::LinedRow>& rows) {
    std::map<int, double> clear;  // the share of the clean bake left in a row
    for (const ScenePainter::LinedRow& r : rows) {
        const int y = r.row - lined.rect.top();
        if (!lined.bake.lined(y)) continue;
        auto [at, fresh] = clear.try_emplace(y, 1.0);
        // Lines that share a row multiply what they leave of the clean bake, so their order
        // doesn't matter and the sum stays within the whole: two shares of 0.5 leave 0.25, a lined
        // weight of 192 in 256.
        at->second *= 1 - std::clamp(r.share, 0.0, 1.0);
    }
    std::map<int, int> now;
    // A weight that rounds to 0 is left out, so the row counts as uncovered and gets its clean
    // pixels back if it was mixed before.
    for (const auto& [y, left] : clear)
        if (const int w = int(std::lround((1 - left) * 256)); w > 0) now[y] = w;
    if (now == lined.rows) return;
    GlUploadScope gl(QOpenGLContext::currentContext());
    gl->glBindTexture(GL_TEXTURE_2D, lined.id);
    const int width = lined.bake.width();
    for (const auto& [y, w] : lined.rows)
        if (!now.count(y))
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                lined.bake.clean(y));
    for (const auto& [y, w] : now) {
        if (auto old = lined.rows.find(y); old != lined.rows.end() && old->second == w) continue;
        std::vector<uchar>& row = lined.worked[y];
        // The row at full line strength is worked out when it first comes under a line; while it
        // stays there, a new weight costs just the mixing.
        if (row.empty()) {
            row.resize(size_t(width) * 4);
            lined.bake.linedRow(y, row.data());
        }
        lined.bake.mixedRow(y, w, row.data(), lined.scratch.data());
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            lined.scratch.data());
    }
    for (auto at = lined.worked.begin(); at != lined.worked.end();)
        at = now.count(at->first) ? std::next(at) : lined.worked.erase(at);
    // Stored last, because both upload loops compare with the rows of the previous frame.
    lined.rows = std::move(now);
}

std::unique_ptr<QSGTexture> makePatched(QQuickWindow* window, SceneRootNode::Patched& patched,
                                        const QImage& image) {
    // The picture goes up directly if its rows have no padding, since the first upload runs with
    // row length 0; otherwise toRgba() packs it into the scratch buffer.
    const bool bgra = takesBgra() && image.bytesPerLine() == image.width() * 4;
    if (!bgra) toRgba(image, image.rect(), patched.scratch);
    GlUploadScope gl(QOpenGLContext::currentContext());
    const GLuint id = newNearestTexture(
        gl, image.width(), image.height(), bgra ? kBgra : GL_RGBA,
        bgra ? static_cast<const void*>(image.constBits()) : patched.scratch.data());
    patched.id = id;
    return std::unique_ptr<QSGTexture>(
        QNativeInterface::QSGOpenGLTexture::fromNative(id, window, image.size()));
}

void layPatched(SceneRootNode::Patched& patched, const SceneTone& tone) {
    GlUploadScope gl(QOpenGLContext::currentContext());
    gl->glBindTexture(GL_TEXTURE_2D, patched.id);
    for (const QRect& r : patched.dirty) {
        if (!patched.underOverlay) {
            layRect(gl, patched.image, QPoint(), r, patched.scratch);
            continue;
        }
        // The work image grows to the largest width and height met so far and is then reused for
        // smaller rectangles.
        if (patched.part.width() < r.width() || patched.part.height() < r.height())
            patched.part = QImage(patched.part.size().expandedTo(r.size()),
                                  QImage::Format_ARGB32_Premultiplied);
        // This image owns no pixels: it is a window of the rectangle's size onto `patched.part`,
        // with that image's longer rows. Toning the copy leaves patched.image as the patcher drew
        // it.
        QImage part(patched.part.bits(), r.width(), r.height(), patched.part.bytesPerLine(),
                    QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(part.scanLine(y),
                        patched.image.constScanLine(r.y() + y) + qsizetype(r.x()) * 4,
                        size_t(r.width()) * 4);
        tone.bake(part, QRectF(r).translated(patched.rect.topLeft()));
        layRect(gl, part, r.topLeft(), r, patched.scratch);
    }
}

}  // namespace quillarene

#endif
