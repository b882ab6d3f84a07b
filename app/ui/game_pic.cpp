#include "ui/game_pic.h"

#include <QTimer>
#include <algorithm>

#include "ui/agent_images.h"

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

void GamePicState::update() {
    QString next;
    if (index_ < urls_.size()) {
        const QString& address = urls_[index_];
        QString file;
        if (library_) {
            const std::optional<QUrl> resolved = library_->imageFor(address);
            if (resolved && resolved->isLocalFile()) file = resolved->toLocalFile();
        }
        next = ImageStore::sourceFor(address, file, width_);
    }
    if (next == source_) return;
    source_ = next;
    since_.restart();
    emit sourceChanged();
}

void GamePicState::failed(const QString& source) {
    if (source.isEmpty() || source != source_) return;
    QPointer<GamePicState> self(this);
    const QString tried = source;
    QTimer::singleShot(0, this, [self, tried] {
        if (!self || self->source_ != tried) return;
        ++self->index_;
        self->update();
        if (self->exhausted()) emit self->sourceChanged();
    });
}

bool GamePicState::arrivedAtOnce() const { return since_.elapsed() < kAtOnceMs; }

QVector4D GamePicState::coverCrop(double pw, double ph, double bw, double bh, bool top) const {
    if (pw <= 0 || ph <= 0 || bw <= 0 || bh <= 0) return {0, 0, 1, 1};
    const double scale = std::max(bw / pw, bh / ph);
    const double w = bw / (pw * scale);  // the shown share of the picture's width
    const double h = bh / (ph * scale);
    const double x = (1 - w) / 2;
    const double y = top ? 0 : (1 - h) / 2;
    return {float(x), float(y), float(w), float(h)};
}

}  // namespace quillarene
