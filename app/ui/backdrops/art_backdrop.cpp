/*
 * Shows one art slide at a time and runs a breathing zoom beside it. The slide timer's timeout
 * advances the index and rebuilds the slide map, while a new library or a change in its contents
 * rebuilds the map at the same index. Timer and zoom ticker are both built on the current clock,
 * so a change of clock has to replace them both.
 */
#include "ui/backdrops/art_backdrop.h"

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "ui/backdrops/living_backdrop.h"

namespace quillarene {

ArtBackdropState::ArtBackdropState(QObject* parent)
    : QObject(parent), clock_(&SystemClock::instance()) {
    rebuild();
    followTicker();
}

void ArtBackdropState::followTicker() {
    if (ticker_) ticker_->dispose();
    ticker_ = std::make_unique<SceneClock>(*clock_);
    connect(ticker_.get(), &SceneClock::ticked, this, [this] {
        const double z = AgentPerf::lite() ? 0 : zoomAt(ticker_->seconds(), kZoomLegSeconds);
        // In lite mode z is 0 on every tick, so at most one signal goes out, when the zoom drops
        // back to 0.
        if (z == zoom_) return;
        zoom_ = z;
        emit zoomChanged();
    });
}

ArtBackdropState::~ArtBackdropState() {
    if (timer_) timer_->stop();
    if (ticker_) ticker_->dispose();
}

void ArtBackdropState::setLibrary(ArtSlideSource* library) {
    if (library == library_) return;
    disconnect(libraryWatch_);
    library_ = library;
    if (library_)
        libraryWatch_ =
            connect(library_, &ArtSlideSource::changed, this, &ArtBackdropState::rebuild);
    emit libraryChanged();
    rebuild();
}

void ArtBackdropState::setInterval(int ms) {
    if (ms <= 0 || ms == intervalMs_) return;
    intervalMs_ = ms;
    emit intervalChanged();
}

void ArtBackdropState::start() {
    if (started_) return;
    started_ = true;
    timer_ = clock_->createTimer();
    connect(timer_.get(), &Timer::timeout, this, &ArtBackdropState::tick);
    timer_->start(intervalMs_);
}

void ArtBackdropState::useClock(Clock& clock) {
    clock_ = &clock;
    followTicker();
    if (started_) {
        // start() returns early while this flag is set, so it is cleared to get a timer on the new
        // clock.
        started_ = false;
        timer_.reset();
        start();
    }
}

void ArtBackdropState::tick() {
    if (IdleState::instance().idle() || !library_) return;
    const int count = library_->slideCount();
    if (count <= 1) return;
    // With 3 slides the index runs 0, 1, 2, 0.
    index_ = (index_ + 1) % count;
    rebuild();
}

void ArtBackdropState::rebuild() {
    std::optional<ArtSlide> art = library_ ? library_->slideAt(index_) : std::nullopt;
    if (art && art->image)
        slide_ = {{QStringLiteral("key"), QStringLiteral("art-") + art->key},
                  {QStringLiteral("image"), *art->image}};
    else
        slide_ = {{QStringLiteral("key"), QStringLiteral("none")}};
    emit slideChanged();
}

}  // namespace quillarene
