#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <memory>

#include "base/clock.h"
#include "core/art_slides.h"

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
public:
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

    void start();
    // Tests drive the timer by hand.
    void useClock(Clock& clock);

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void libraryChanged();
    void intervalChanged();
    void slideChanged();

private:
    void tick();
    void rebuild();

    Clock* clock_;
    std::unique_ptr<Timer> timer_;
    QPointer<ArtSlideSource> library_;
    QMetaObject::Connection libraryWatch_;
    int intervalMs_ = kDefaultIntervalMs;
    int index_ = 0;
    QVariantMap slide_;
    bool started_ = false;
};

}  // namespace quillarene
