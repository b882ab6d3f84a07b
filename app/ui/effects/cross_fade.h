#pragma once

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariantAnimation>
#include <QVariantMap>

namespace quillarene {

// Shows one instance of `delegate` for the current `slide` (a map whose "key" names it) and
// cross-fades to a new instance when the key changes: the incoming one fades in over `duration`
// on the kit's ease-in-out curve while the outgoing one fades out. At most two instances exist:
// the outgoing one is destroyed when its fade ends, and a key change during a fade replaces the
// incoming instance (at its opacity) instead of stacking a third. The same key keeps the
// instance and hands it the new map. Each instance gets its map as the property `slide` and
// fills the switcher unless `fillItems` is off. The first slide shows at once. With
// `waitForReady`, a new instance that has a `ready` property fades in only once it is true (a
// picture decoded): until then the one before stays whole, and a fade under way holds still.
class CrossFade : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QVariantMap slide READ slide WRITE setSlide NOTIFY slideChanged)
    Q_PROPERTY(QQmlComponent* delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(bool fillItems READ fillItems WRITE setFillItems NOTIFY fillItemsChanged)
    Q_PROPERTY(bool waitForReady READ waitForReady WRITE setWaitForReady NOTIFY waitForReadyChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool fading READ fading NOTIFY countChanged)
    Q_PROPERTY(QQuickItem* current READ current NOTIFY countChanged)
public:
    explicit CrossFade(QQuickItem* parent = nullptr);
    ~CrossFade() override;

    QVariantMap slide() const { return slide_; }
    void setSlide(const QVariantMap& slide);
    QQmlComponent* delegate() const { return delegate_; }
    void setDelegate(QQmlComponent* delegate);
    int duration() const { return duration_; }
    void setDuration(int ms);
    bool fillItems() const { return fillItems_; }
    void setFillItems(bool on);
    bool waitForReady() const { return waitForReady_; }
    void setWaitForReady(bool on);
    // A new instance is there but not ready yet, so the one before is still shown.
    bool waiting() const { return waiting_; }

    // Instances that exist now (1 or 2 once a slide is set).
    int count() const { return (incoming_ ? 1 : 0) + (outgoing_ ? 1 : 0); }
    bool fading() const { return outgoing_ != nullptr; }
    QQuickItem* current() const { return incoming_; }

    static QString keyOf(const QVariantMap& slide);

signals:
    void slideChanged();
    void delegateChanged();
    void durationChanged();
    void fillItemsChanged();
    void waitForReadyChanged();
    void waitingChanged();
    void countChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void show();
    QQuickItem* make(const QVariantMap& slide, double opacity);
    void discard(QPointer<QQuickItem>& item);
    void onProgress(double p);
    void onFadeEnd();
    bool ready(QQuickItem* item) const;
    // Holds the fade while the incoming instance is not ready, and lets it run once it is.
    void holdUntilReady();
    Q_SLOT void onIncomingReady();
    void setWaiting(bool on);

    QVariantMap slide_;
    QString shownKey_;
    bool shown_ = false;
    QPointer<QQmlComponent> delegate_;
    int duration_ = 1000;
    bool fillItems_ = true;
    bool waitForReady_ = false;
    bool waiting_ = false;
    QPointer<QQuickItem> incoming_;
    QPointer<QQuickItem> outgoing_;
    QPointer<QQuickItem> watched_;  // the instance whose readiness is listened to
    QVariantAnimation fade_;
};

}  // namespace quillarene
