/*
 * Chooses the image source a picture shows from a list of addresses and moves down the list when
 * one fails. Setters and failed() change the state and call update(), which runs settle() at once,
 * or through the event loop when shaped; settle() builds the source text and signals a change.
 */
#include "ui/game_pic.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui/agent_images.h"
#include "ui/picture_shape.h"

namespace quillarene {
namespace {

// A picture that arrives within this after its source was set was in memory already.
constexpr qint64 kAtOnceMs = 40;

}  // namespace

GamePicState::GamePicState(QObject* parent) : QObject(parent) { since_.start(); }

void GamePicState::setArtLibrary(ArtSlideSource* library) {
    if (library_ == library) return;
    library_ = library;
    update();
}

void GamePicState::setUrls(const QStringList& urls) {
    if (urls == urls_) return;
    urls_ = urls;
    index_ = 0;
    update();
}

void GamePicState::setDecodeWidth(int width) {
    if (width == width_) return;
    width_ = width;
    update();
}

void GamePicState::setShaped(bool on) {
    if (on == shaped_) return;
    shaped_ = on;
    update();
}

void GamePicState::setShape(const QString& shape) {
    if (shape == shape_) return;
    shape_ = shape;
    update();
}

void GamePicState::componentComplete() {
    complete_ = true;
    update();
}

QString GamePicState::shapeFor(double width, double height, double dpr, double radius,
                               double shadeHeight, double shadeAlpha, double borderWidth,
                               const QColor& border, bool top) const {
    // Written as a negation so that NaN also falls back to 1.
    if (!(dpr > 0)) dpr = 1;
    const int w = int(std::lround(width * dpr));
    const int h = int(std::lround(height * dpr));
    if (w <= 0 || h <= 0) return {};
    PictureShape shape;
    shape.box = QSize(w, h);
    // The radius is capped at half the shorter side before scaling: 100 by 40 with radius 30 at
    // dpr 2 gives a 200 by 80 box and a radius of 20 * 2 = 40.
    shape.radius = std::max(0.0, std::min({radius, width / 2, height / 2})) * dpr;
    shape.shadeHeight = std::max(0.0, shadeHeight) * dpr;
    shape.shadeAlpha = std::clamp(shadeAlpha, 0.0, 1.0);
    shape.borderWidth = std::max(0.0, borderWidth) * dpr;
    shape.border = border;
    shape.top = top;
    // Hands out text that fromText() can read back; otherwise the empty result makes settle() ask
    // for no picture.
    if (!PictureShape::fromText(shape.toText())) return {};
    return shape.toText();
}

void GamePicState::update() {
    if (!shaped_) {
        settle();
        return;
    }
    if (!complete_ || settling_) return;
    // Several property changes in one turn share a single queued settle(), so half-updated shapes
    // are not requested.
    settling_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before settle(), so a setter called from a sourceChanged handler can queue
            // another round.
            settling_ = false;
            settle();
        },
        Qt::QueuedConnection);
}

void GamePicState::settle() {
    QString next;
    if (shaped_ && shape_.isEmpty()) {
        // No box yet: nothing to ask for.
    } else if (index_ < urls_.size()) {
        const QString& address = urls_[index_];
        QString file;
        if (library_) {
            const std::optional<QUrl> resolved = library_->imageFor(address);
            // Without a local file the name stays empty and the address alone goes to sourceFor().
            if (resolved && resolved->isLocalFile()) file = resolved->toLocalFile();
        }
        next = ImageStore::sourceFor(address, file, width_, shaped_ ? shape_ : QString());
    }
    if (next == source_) return;
    source_ = next;
    // Restarts with each new source, as arrivedAtOnce() measures from this moment.
    since_.restart();
    emit sourceChanged();
}

void GamePicState::failed(const QString& source) {
    // A late report about a source already replaced must not skip an address in the present list.
    if (source.isEmpty() || source != source_) return;
    QPointer<GamePicState> self(this);
    const QString tried = source;
    QTimer::singleShot(0, this, [self, tried] {
        // Checked again because the source may have changed before the timer fired.
        if (!self || self->source_ != tried) return;
        ++self->index_;
        self->update();
        if (self->exhausted()) emit self->sourceChanged();
    });
}

bool GamePicState::arrivedAtOnce() const { return since_.elapsed() < kAtOnceMs; }

QVector4D GamePicState::coverCrop(double pw, double ph, double bw, double bh, bool top) const {
    return quillarene::coverCrop(pw, ph, bw, bh, top);
}

}  // namespace quillarene
