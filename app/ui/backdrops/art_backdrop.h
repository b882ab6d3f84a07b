#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <memory>

#include "base/clock.h"
#include "core/catalogue/art_slides.h"
#include "ui/style/scene_clock.h"

namespace quillarene {

// The art backdrop's state: which slide of the art library shows. Every interval it moves to
// the next one, but only with more than one slide and not while the PC is idle.
class ArtBackdropState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(
        quillarene::ArtSlideSource* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(int index READ index NOTIFY slideChanged)
    Q_PROPERTY(QVariantMap slide READ slide NOTIFY slideChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
public:
    static constexpr double kZoomLegSeconds = 18;

    static constexpr int kDefaultIntervalMs = 14'000;

    explicit ArtBackdropState(QObject* parent = nullptr);
    ~ArtBackdropState() override;

    ArtSlideSource* library() const { return library_; }
    void setLibrary(ArtSlideSource* library);
    int interval() const { return intervalMs_; }
    void setInterval(int ms);
    int index() const { return index_; }
    // {key: the slide's key, image: its picture} or {key: "none"} when there is no picture.
    QVariantMap slide() const { return slide_; }
    // The breathing zoom, 0 to 1 in 18 s and back, on a scene-rate ticker (silent while idle,
    // so it never drives frames at the display's rate); 0 in lite mode.
    double zoom() const { return zoom_; }

    void start();
    // Tests drive the timer by hand.
    void useClock(Clock& clock);

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void libraryChanged();
    void intervalChanged();
    void slideChanged();
    void zoomChanged();

private:
    void tick();
    void rebuild();
    void followTicker();

    Clock* clock_;
    std::unique_ptr<Timer> timer_;
    QPointer<ArtSlideSource> library_;
    QMetaObject::Connection libraryWatch_;
    int intervalMs_ = kDefaultIntervalMs;
    int index_ = 0;
    QVariantMap slide_;
    bool started_ = false;
    std::unique_ptr<SceneClock> ticker_;
    double zoom_ = 0;
};

}  // namespace quillarene
