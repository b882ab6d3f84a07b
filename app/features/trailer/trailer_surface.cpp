#include "features/trailer/trailer_surface.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include "base/clock.h"
#include "features/trailer/trailer_video_item.h"

namespace quillarene {
namespace {

TrailerSurfaceBuilder& installedBuilder() {
    static TrailerSurfaceBuilder builder = noEngine;
    return builder;
}

// The playback controls over the picture, when the context belongs to a QML engine.
void addControls(QQuickItem* context, TrailerVideoSurface* surface) {
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) return;
    QQmlComponent component(engine,
                            QUrl(QStringLiteral("qrc:/qt/qml/Quillarene/TrailerControls.qml")));
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("player"), QVariant::fromValue(surface->player())}}, qmlContext(context));
    auto* controls = qobject_cast<QQuickItem*>(made);
    if (!controls) {
        delete made;
        return;
    }
    controls->setParent(surface);
    controls->setParentItem(surface);
}

}  // namespace

const TrailerSurfaceBuilder& trailerSurfaceBuilder() { return installedBuilder(); }

void setTrailerSurfaceBuilder(TrailerSurfaceBuilder builder) {
    installedBuilder() = builder ? std::move(builder) : TrailerSurfaceBuilder(noEngine);
}

QQuickItem* noEngine(QQuickItem* context, const QString&, TrailerFailure onFailed) {
    auto* box = new QQuickItem(context);
    QQuickWindow* window = context ? context->window() : nullptr;
    if (window) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, box, onFailed,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        window->update();
    } else {
        QTimer::singleShot(0, box, onFailed);
    }
    return box;
}

TrailerSurfaceBuilder trailerVideoSurface(Clock& clock, TrailerPlayerSettings settings) {
    return [&clock, settings](QQuickItem* context, const QString& source,
                              TrailerFailure onFailed) -> QQuickItem* {
        auto* surface =
            new TrailerVideoSurface(clock, settings, source, std::move(onFailed), context);
        addControls(context, surface);
        return surface;
    };
}

TrailerVideoSurface::TrailerVideoSurface(Clock& clock, const TrailerPlayerSettings& settings,
                                         QString source, TrailerFailure onFailed,
                                         QQuickItem* parent)
    : QQuickItem(parent),
      onFailed_(std::move(onFailed)),
      player_(std::make_unique<TrailerPlayer>(settings)) {
    setObjectName(QStringLiteral("trailer-video-surface"));
    video_ = new TrailerVideoItem(this);
    video_->setObjectName(QStringLiteral("trailer-video"));
    video_->setSize(size());

    // 1. Every error text fails the trailer (the player sends only texts that are not empty).
    connect(player_.get(), &TrailerPlayer::error, this, [this](const QString& text) {
        if (!text.trimmed().isEmpty()) fail();
    });
    // 2. The start check: a known picture width is what counts, not playback progress.
    startCheck_ = clock.createTimer();
    startCheck_->setSingleShot(true);
    connect(startCheck_.get(), &Timer::timeout, this, [this] {
        const std::optional<qint64> width = player_->videoWidth();
        if (!width || *width == 0) fail();
    });
    startCheck_->start(kStartCheckMs);
    // 3. Open the address with the picture bound; playback starts at once.
    if (!player_->valid() || !video_->bind(player_->handle())) {
        QTimer::singleShot(0, this, [this] { fail(); });
        return;
    }
    player_->bindVideo();
    player_->open(source);
}

TrailerVideoSurface::~TrailerVideoSurface() {
    startCheck_.reset();
    if (player_) disconnect(player_.get(), nullptr, this, nullptr);
    // The render context goes before the handle it belongs to.
    if (video_) video_->unbind();
    player_.reset();
}

void TrailerVideoSurface::fail() {
    if (onFailed_) onFailed_();
}

void TrailerVideoSurface::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (video_) video_->setSize(now.size());
    for (QQuickItem* child : childItems())
        if (child != video_) child->setSize(now.size());
}

TrailerSurfaceHost::TrailerSurfaceHost(QQuickItem* parent) : QQuickItem(parent) {}

TrailerSurfaceHost::~TrailerSurfaceHost() {
    ++generation_;
    delete surface_.data();
}

void TrailerSurfaceHost::setSource(const QString& source) {
    if (source == source_) return;
    source_ = source;
    emit sourceChanged();
    drop();
    sync();
}

void TrailerSurfaceHost::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    emit activeChanged();
    sync();
}

void TrailerSurfaceHost::componentComplete() {
    QQuickItem::componentComplete();
    sync();
}

void TrailerSurfaceHost::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (surface_) surface_->setSize(now.size());
}

void TrailerSurfaceHost::sync() {
    const bool wanted = active_ && !source_.isEmpty() && isComponentComplete();
    if (!wanted) {
        drop();
        return;
    }
    if (surface_) return;
    const quint64 generation = ++generation_;
    QPointer<TrailerSurfaceHost> self(this);
    TrailerFailure onFailed = [self, generation] {
        if (self && self->generation_ == generation) emit self->failed();
    };
    QQuickItem* built = trailerSurfaceBuilder()(this, source_, std::move(onFailed));
    if (!built) return;
    built->setParentItem(this);
    if (!built->parent()) built->setParent(this);
    built->setSize(size());
    surface_ = built;
    emit surfaceChanged();
}

bool TrailerSurfaceHost::takeKeys() {
    if (!surface_) return false;
    QQuickItem* first = surface_->nextItemInFocusChain(true);
    if (!first || !surface_->isAncestorOf(first)) return false;
    first->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

void TrailerSurfaceHost::drop() {
    if (!surface_) return;
    ++generation_;
    QQuickItem* gone = surface_;
    surface_.clear();
    // Disposed on the next turn of the event loop: the drop may come from inside the
    // surface's own failure callback.
    gone->setVisible(false);
    gone->setParentItem(nullptr);
    gone->deleteLater();
    emit surfaceChanged();
}

}  // namespace quillarene
