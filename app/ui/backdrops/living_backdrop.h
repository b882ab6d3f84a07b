#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "core/catalogue/art_slides.h"
#include "core/catalogue/featured_games.h"
#include "ui/scenes/scene_painter.h"
#include "ui/scenes/scene_set.h"

namespace quillarene {

// What one slide of the living backdrop shows.
struct LivingSlide {
    enum class Kind { scene, image };

    QString key;  // a new key cross-fades, the same key keeps the view
    Kind kind = Kind::scene;
    int scene = 0;              // the scene shown, or the one shown when the image fails
    std::optional<QUrl> image;  // image slides; none makes the slide fail at once
    std::optional<FeaturedGame> featured;
    bool dim = false;

    // For QML: key, kind ("scene" or "image"), scene, image, dim.
    QVariantMap toVariant() const;
    // The credit corner's slide: "credit-<appid>" with the game's texts, or "no-credit".
    QVariantMap creditVariant() const;
};

// A featured game's credit for QML: "credit-<appid>", title, studio and notice.
QVariantMap creditOf(const FeaturedGame& game);

// The slide of counter n. The cycle is scene, featured game, art when the library has any
// slide, else scene, game; scene and game indices advance by one per cycle.
LivingSlide livingSlideOf(int n, const ArtSlideSource* library,
                          const QList<FeaturedGame>& featured);

// The living backdrop's state: the slide counter (started at a random 0..4), the slide timer,
// the scene set (one clock, five painters) every scene slide shares and the shuffled featured
// games. While the PC is idle the
// counter holds, so nothing new is decoded for nobody; the first tick after waking moves on.
// The interval is read once, when the timer starts.
class LivingBackdropState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(
        quillarene::ArtSlideSource* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(quillarene::SceneSet* scenes READ scenes NOTIFY scenesChanged)
    Q_PROPERTY(int counter READ counter NOTIFY slideChanged)
    Q_PROPERTY(QVariantMap slide READ slideVariant NOTIFY slideChanged)
    Q_PROPERTY(QVariantMap credit READ creditVariant NOTIFY slideChanged)
    // Every credit the cycle can show, as `credit` gives each: what may come into the corner.
    Q_PROPERTY(QVariantList credits READ credits CONSTANT)
    Q_PROPERTY(bool dim READ dim NOTIFY slideChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
    Q_PROPERTY(double drawnZoom READ drawnZoom NOTIFY drawnZoomChanged)
public:
    static constexpr double kZoomLegSeconds = 22;
    // Steps of the zoom the pictures are drawn at. A step moves no point of a 1920-px picture
    // more than half a pixel (scale and pan together move its edge 128 px over the whole
    // zoom), so the motion looks as smooth, and a tick that would move the picture by less
    // draws no frame: about every other tick at 24 a second.
    static constexpr int kZoomSteps = 256;

    static constexpr int kDefaultIntervalMs = 18'000;
    // Once the screen under the backdrop has been built and has drawn its first frames, the
    // heap its building freed is handed back (it would stay the process's memory until the
    // first slide change).
    static constexpr int kSettledMs = 2'000;

    explicit LivingBackdropState(QObject* parent = nullptr);
    ~LivingBackdropState() override;

    ArtSlideSource* library() const { return library_; }
    void setLibrary(ArtSlideSource* library);
    int interval() const { return intervalMs_; }
    void setInterval(int ms);
    SceneSet* scenes() const { return scenes_.get(); }

    int counter() const { return counter_; }
    const LivingSlide& current() const { return slide_; }
    QVariantMap slideVariant() const { return slide_.toVariant(); }
    QVariantMap creditVariant() const { return slide_.creditVariant(); }
    QVariantList credits() const;
    bool dim() const { return slide_.dim; }
    const QList<FeaturedGame>& featured() const { return featured_; }
    // The pictures' zoom and pan, 0 to 1 in 22 s and back, read off the scene clock so that it
    // costs no frames beyond the scenes' own rate and rests while idle; 0 in lite mode.
    double zoom() const { return zoom_; }
    // The zoom rounded to a whole step (of 1 / kZoomSteps): what the pictures follow.
    double drawnZoom() const { return drawnZoom_; }

    // Starts the timer and, once, the settling (QML does this once the element is complete).
    void start();
    // Tests: a counter to show now, and a clock of their own for the timer and the scenes.
    void setCounter(int n);
    void useClock(Clock& clock);

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void libraryChanged();
    void intervalChanged();
    void scenesChanged();
    void slideChanged();
    void zoomChanged();
    void drawnZoomChanged();

private:
    void tick();
    void rebuild();
    void followClock();

    Clock* clock_;
    std::unique_ptr<SceneSet> scenes_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<Timer> settled_;
    QPointer<ArtSlideSource> library_;
    QMetaObject::Connection libraryWatch_;
    QList<FeaturedGame> featured_;
    int intervalMs_ = kDefaultIntervalMs;
    int counter_;
    LivingSlide slide_;
    bool started_ = false;
    double zoom_ = 0;
    double drawnZoom_ = 0;
};

// A triangle wave of period 2 * leg seconds: 0 at 0, 1 at leg, 0 again at 2 * leg.
double zoomAt(double seconds, double leg);

}  // namespace quillarene
