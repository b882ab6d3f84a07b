/*
 * Turns a running counter into slides that alternate between painted scenes, featured games and
 * library art. The slide timer raises the counter, and rebuild() derives the whole slide from the
 * counter, the library and the shuffled games, so no other slide state has to be kept in step. The
 * zoom is read off the scene set's clock instead of a timer of its own. Replacing the clock
 * therefore means a new scene set, a new zoom connection and, once started, new timers.
 */
#include "ui/backdrops/living_backdrop.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "ui/images/heap_trim.h"
#include "ui/style/scene_clock.h"

namespace quillarene {
namespace {

LivingSlide sceneSlide(QString key, int r) {
    LivingSlide slide;
    slide.key = std::move(key);
    slide.kind = LivingSlide::Kind::scene;
    slide.scene = sceneIndex(r);
    return slide;
}

// The scene index is filled in for image slides too, because that scene is shown when the picture
// fails.
LivingSlide imageSlide(QString key, std::optional<QUrl> image, int r) {
    LivingSlide slide;
    slide.key = std::move(key);
    slide.kind = LivingSlide::Kind::image;
    slide.scene = sceneIndex(r);
    slide.image = std::move(image);
    slide.dim = true;
    return slide;
}

}  // namespace

QVariantMap LivingSlide::toVariant() const {
    return {
        {QStringLiteral("key"), key},
        {QStringLiteral("kind"),
         kind == Kind::scene ? QStringLiteral("scene") : QStringLiteral("image")},
        {QStringLiteral("scene"), scene},
        {QStringLiteral("image"), image.value_or(QUrl())},
        {QStringLiteral("dim"), dim},
    };
}

QVariantMap creditOf(const FeaturedGame& game) {
    return {
        {QStringLiteral("key"), QStringLiteral("credit-") + QString::number(game.appId)},
        {QStringLiteral("title"), game.title},
        {QStringLiteral("studio"), game.studioLine()},
        {QStringLiteral("notice"), game.notice},
    };
}

QVariantMap LivingSlide::creditVariant() const {
    // A fixed key lets successive slides without a credit count as the same view in the corner.
    if (!featured) return {{QStringLiteral("key"), QStringLiteral("no-credit")}};
    return creditOf(*featured);
}

LivingSlide livingSlideOf(int n, const ArtSlideSource* library,
                          const QList<FeaturedGame>& featured) {
    const bool withArt = library && library->slideCount() >= 1;
    // With art, n = 7 gives round r = 2 and position p = 1, the third featured game if there are
    // that many. Without art the same n gives r = 3 and p = 1. A library that gains its first
    // slide or loses its last therefore changes what the current counter stands for.
    const int cycle = withArt ? 3 : 2;
    const int r = n / cycle;
    const int p = n % cycle;
    if (p == 0) return sceneSlide(QStringLiteral("scene-") + QString::number(sceneIndex(r)), r);
    if (p == 1) {
        if (featured.isEmpty())
            return sceneSlide(QStringLiteral("scene-x") + QString::number(r), r);
        const FeaturedGame& game = featured.at(r % featured.size());
        LivingSlide slide = imageSlide(QStringLiteral("game-") + QString::number(game.appId),
                                       library ? game.heroImage(*library) : std::nullopt, r);
        slide.featured = game;
        return slide;
    }
    // Position 2 exists only in the cycle of three, which requires a library, so the pointer is
    // not null here.
    const std::optional<ArtSlide> art = library->slideAt(r);
    if (!art || !art->image) return sceneSlide(QStringLiteral("scene-x") + QString::number(r), r);
    return imageSlide(QStringLiteral("art-") + art->key, art->image, r);
}

double zoomAt(double seconds, double leg) {
    if (leg <= 0) return 0;
    // With a leg of 22, 33 seconds give phase 1.5 and so 0.5 on the way back; 55 seconds wrap to
    // 11 and give 0.5 on the way up. Negative times count as 0.
    const double phase = std::fmod(std::max(0.0, seconds), 2 * leg) / leg;
    return phase <= 1 ? phase : 2 - phase;
}

LivingBackdropState::LivingBackdropState(QObject* parent)
    : QObject(parent),
      clock_(&SystemClock::instance()),
      scenes_(std::make_unique<SceneSet>(*clock_)),
      featured_(featuredGames()),
      counter_(int(QRandomGenerator::global()->bounded(kSceneCount))) {
    // Shuffled once, before the first slide is derived; the order then stays fixed, so a given
    // counter keeps pointing at the same game.
    std::shuffle(featured_.begin(), featured_.end(), *QRandomGenerator::global());
    slide_ = livingSlideOf(counter_, library_, featured_);
    followClock();
}

void LivingBackdropState::followClock() {
    // The connection belongs to the clock of the present scene set, so this must run again
    // whenever scenes_ is replaced.
    connect(scenes_->clock(), &SceneClock::ticked, this, [this] {
        const double z =
            AgentPerf::lite() ? 0 : zoomAt(scenes_->clock()->seconds(), kZoomLegSeconds);
        if (z == zoom_) return;
        zoom_ = z;
        emit zoomChanged();
        // A zoom of 0.3 is 76.8 steps, drawn as 77 / 256. Equal steps give exactly equal doubles,
        // so the plain comparison below is reliable.
        const double drawn = std::round(z * kZoomSteps) / kZoomSteps;
        if (drawn == drawnZoom_) return;
        drawnZoom_ = drawn;
        emit drawnZoomChanged();
    });
}

LivingBackdropState::~LivingBackdropState() {
    if (timer_) timer_->stop();
    if (settled_) settled_->stop();
    if (scenes_) scenes_->dispose();
}

void LivingBackdropState::setLibrary(ArtSlideSource* library) {
    if (library == library_) return;
    disconnect(libraryWatch_);
    library_ = library;
    if (library_)
        libraryWatch_ =
            connect(library_, &ArtSlideSource::changed, this, &LivingBackdropState::rebuild);
    emit libraryChanged();
    rebuild();
}

void LivingBackdropState::setInterval(int ms) {
    if (ms <= 0 || ms == intervalMs_) return;
    intervalMs_ = ms;
    emit intervalChanged();
}

void LivingBackdropState::start() {
    if (started_) return;
    started_ = true;
    timer_ = clock_->createTimer();
    connect(timer_.get(), &Timer::timeout, this, &LivingBackdropState::tick);
    timer_->start(intervalMs_);
    settled_ = clock_->createTimer();
    // Fires once per start, unlike the slide timer, which goes on repeating.
    settled_->setSingleShot(true);
    connect(settled_.get(), &Timer::timeout, this, [] { trimHeap(); });
    settled_->start(kSettledMs);
}

void LivingBackdropState::setCounter(int n) {
    // A negative counter would give negative remainders and indices in livingSlideOf.
    counter_ = std::max(0, n);
    rebuild();
}

void LivingBackdropState::useClock(Clock& clock) {
    clock_ = &clock;
    if (scenes_) scenes_->dispose();
    scenes_ = std::make_unique<SceneSet>(clock);
    followClock();
    // Sent only after the new set is in place and followed, so a binding that reads scenes now
    // gets the new one.
    emit scenesChanged();
    if (started_) {
        // Cleared so that start() does not return early; it then builds both timers on the new
        // clock, and the settling runs again.
        started_ = false;
        timer_.reset();
        settled_.reset();
        start();
    }
}

void LivingBackdropState::tick() {
    // Nobody is looking: hold the slide rather than decode pictures for an empty room.
    if (IdleState::instance().idle()) return;
    ++counter_;
    rebuild();
}

void LivingBackdropState::rebuild() {
    // The signal goes out even if the slide comes out the same, as after a library change that
    // does not touch it; the unchanged key then keeps the view.
    slide_ = livingSlideOf(counter_, library_, featured_);
    emit slideChanged();
}

// Lists the games in their shuffled order, built by the same function as the current credit so
// that the two match field for field.
QVariantList LivingBackdropState::credits() const {
    QVariantList list;
    for (const FeaturedGame& game : featured_) list << creditOf(game);
    return list;
}

}  // namespace quillarene
