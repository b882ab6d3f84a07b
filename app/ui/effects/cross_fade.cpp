/*
 * Keeps up to two delegate instances and moves opacity from the outgoing to the incoming one.
 * show() decides what a new slide means: an update in place, a first instance, a replacement
 * during a fade, or a new fade. holdUntilReady() alone starts, pauses and resumes the animation,
 * so each change that may affect readiness ends there. When the animation runs out, onFadeEnd()
 * destroys the outgoing instance.
 */
#include "ui/effects/cross_fade.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>

#include "ui/images/heap_trim.h"
#include "ui/style/motion.h"

namespace quillarene {

CrossFade::CrossFade(QQuickItem* parent) : QQuickItem(parent) {
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    fade_.setDuration(duration_);
    connect(&fade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { onProgress(v.toDouble()); });
    // Stopping the animation by hand does not emit finished, so the stop calls in show() and the
    // destructor do not run onFadeEnd.
    connect(&fade_, &QAbstractAnimation::finished, this, &CrossFade::onFadeEnd);
}

CrossFade::~CrossFade() {
    fade_.stop();
    delete outgoing_.data();
    delete incoming_.data();
}

QString CrossFade::keyOf(const QVariantMap& slide) {
    return slide.value(QStringLiteral("key")).toString();
}

void CrossFade::setSlide(const QVariantMap& slide) {
    if (slide == slide_) return;
    slide_ = slide;
    emit slideChanged();
    if (isComponentComplete()) show();
}

// The instance on screen stays as it is; the new component is used when show() next makes one.
void CrossFade::setDelegate(QQmlComponent* delegate) {
    if (delegate == delegate_) return;
    delegate_ = delegate;
    emit delegateChanged();
}

void CrossFade::setDuration(int ms) {
    if (ms <= 0 || ms == duration_) return;
    duration_ = ms;
    fade_.setDuration(ms);
    emit durationChanged();
}

void CrossFade::setFillItems(bool on) {
    if (on == fillItems_) return;
    fillItems_ = on;
    emit fillItemsChanged();
}

void CrossFade::setWaitForReady(bool on) {
    if (on == waitForReady_) return;
    waitForReady_ = on;
    emit waitForReadyChanged();
    // Switching the option off during a hold makes ready() true, so the fade is released here.
    holdUntilReady();
}

void CrossFade::componentComplete() {
    QQuickItem::componentComplete();
    show();
}

void CrossFade::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (!fillItems_) return;
    for (QQuickItem* item : {incoming_.data(), outgoing_.data()})
        if (item) item->setSize(now.size());
}

void CrossFade::show() {
    if (!delegate_ || slide_.isEmpty()) return;
    const QString key = keyOf(slide_);
    // If the last creation failed there is no incoming instance, and the same key tries again.
    if (incoming_ && key == shownKey_) {
        incoming_->setProperty("slide", slide_);
        return;
    }
    shownKey_ = key;
    if (!incoming_) {
        incoming_ = make(slide_, 1.0);
    } else if (outgoing_) {
        // A change during a fade takes the incoming one's place and its progress.
        const double opacity = incoming_->opacity();
        // The opacity is read before this call, which destroys the instance and clears the
        // pointer. One replaced at 0.4 hands 0.4 to its successor, and the animation runs on.
        discard(incoming_);
        incoming_ = make(slide_, opacity);
    } else {
        outgoing_ = incoming_;
        incoming_ = make(slide_, 0.0);
        // Started by holdUntilReady, at once or when the new one is ready.
        fade_.stop();
    }
    holdUntilReady();
    emit countChanged();
}

// An instance without a ready property counts as ready, so such delegates never block the fade.
bool CrossFade::ready(QQuickItem* item) const {
    if (!waitForReady_ || !item) return true;
    const QVariant value = item->property("ready");
    return !value.isValid() || value.toBool();
}

void CrossFade::holdUntilReady() {
    const bool hold = outgoing_ && !ready(incoming_);
    if (hold) {
        if (fade_.state() == QAbstractAnimation::Running) fade_.pause();
        // The notify signal is connected once per instance, however often the hold is checked
        // again.
        if (watched_ != incoming_) {
            watched_ = incoming_;
            QQmlProperty(incoming_, QStringLiteral("ready"))
                .connectNotifySignal(this, SLOT(onIncomingReady()));
        }
    } else if (fade_.state() == QAbstractAnimation::Paused) {
        // Paused means a fade was held midway and goes on from there; stopped means the new one
        // has yet to begin.
        fade_.resume();
    } else if (outgoing_ && fade_.state() == QAbstractAnimation::Stopped) {
        fade_.start();
    }
    setWaiting(hold);
}

void CrossFade::onIncomingReady() {
    if (sender() == incoming_.data()) holdUntilReady();
}

void CrossFade::setWaiting(bool on) {
    if (on == waiting_) return;
    waiting_ = on;
    emit waitingChanged();
}

QQuickItem* CrossFade::make(const QVariantMap& slide, double opacity) {
    QQmlContext* context = delegate_->creationContext();
    if (!context) context = qmlContext(this);
    // Creation is split in two so that size, opacity and slide are in place before the delegate's
    // completion handlers run.
    QObject* object = delegate_->beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        // A begun creation has to be completed even when the object is not an item and is thrown
        // away.
        if (object) delegate_->completeCreate();
        delete object;
        return nullptr;
    }
    // Keeps the JavaScript garbage collector from deleting an instance that this class deletes
    // itself.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(this);
    item->setParentItem(this);
    if (fillItems_) item->setSize(size());
    item->setOpacity(opacity);
    delegate_->setInitialProperties(item, {{QStringLiteral("slide"), slide}});
    delegate_->completeCreate();
    return item;
}

void CrossFade::discard(QPointer<QQuickItem>& item) {
    if (!item) return;
    QQuickItem* gone = item;
    // Cleared before the delete, so code that runs during destruction no longer counts this
    // instance.
    item = nullptr;
    // Destroyed at once: a deferred delete waits for the outermost event loop, and the slide
    // would go on holding its decoded picture until then.
    gone->setParentItem(nullptr);
    delete gone;
    // A slide's pictures and layers came in many mid-sized blocks that the allocator would
    // keep for later; hand them back now, a slide change is rare.
    trimHeap();
}

void CrossFade::onProgress(double p) {
    // The incoming opacity is eased while the outgoing one falls linearly: at p = 0.25 the latter
    // is 0.75.
    if (incoming_) incoming_->setOpacity(ease(Curve::easeInOut, p));
    if (outgoing_) outgoing_->setOpacity(1.0 - p);
}

void CrossFade::onFadeEnd() {
    if (incoming_) incoming_->setOpacity(1.0);
    if (!outgoing_) return;
    discard(outgoing_);
    emit countChanged();
}

}  // namespace quillarene
