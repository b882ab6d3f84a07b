#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QVariant>

namespace quillarene {

// What the kit's QML reads as `Kit`: curves, the text font, colour and motion helpers.
class Kit : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList easeIn READ easeIn CONSTANT)
    Q_PROPERTY(QVariantList easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QVariantList easeInOut READ easeInOut CONSTANT)
    Q_PROPERTY(QVariantList easeOutCubic READ easeOutCubic CONSTANT)
    Q_PROPERTY(QVariantList easeInOutCubic READ easeInOutCubic CONSTANT)
    Q_PROPERTY(QVariantList easeOutBack READ easeOutBack CONSTANT)
    Q_PROPERTY(QVariantList linear READ linear CONSTANT)
    Q_PROPERTY(double lineHeight READ lineHeight CONSTANT)
public:
    explicit Kit(QObject* parent = nullptr) : QObject(parent) {}

    QVariantList easeIn() const;
    QVariantList easeOut() const;
    QVariantList easeInOut() const;
    QVariantList easeOutCubic() const;
    QVariantList easeInOutCubic() const;
    QVariantList easeOutBack() const;
    QVariantList linear() const;
    double lineHeight() const;

    Q_INVOKABLE QFont font(double size, int weight = 500, double letterSpacing = 0) const;
    // A line for a text element other than AppText (a field's hint, a kit part's own label),
    // directed as AppText directs its own.
    Q_INVOKABLE QString directed(const QString& text, bool leftToRight = false) const;
    // c with its alpha replaced by a.
    Q_INVOKABLE QColor alpha(const QColor& c, double a) const;
    // `ink` when it reads on `fill` (4.5:1) or reads better there than `other`, else `other`.
    Q_INVOKABLE QColor readableOn(const QColor& fill, const QColor& ink, const QColor& other) const;
    // The end colour of a glass gradient: the fill at 0.85 (dense) or 0.62 of its alpha.
    Q_INVOKABLE QColor glassEnd(const QColor& fill, bool dense) const;
    // One box shadow for ShadowItem.shadows.
    Q_INVOKABLE QVariantMap shadow(const QColor& color, double x, double y, double blur,
                                   double spread = 0) const;
    // The glass panel's shadows; a fully transparent glow means none.
    Q_INVOKABLE QVariantList glassShadows(bool isDark, const QColor& text,
                                          const QColor& glow) const;

    Q_INVOKABLE double easeOutBackAt(double t) const;
    Q_INVOKABLE double easeInOutAt(double t) const;
    Q_INVOKABLE double shake(double v) const;
    Q_INVOKABLE double toastShift(double t) const;
    Q_INVOKABLE double toastScale(double t) const;
    // clearFit (ui/backdrops/clear_fit.h) over a list of rects.
    Q_INVOKABLE QRectF clearFit(const QSizeF& size, const QRectF& area,
                                const QVariantList& keepClear, double gap) const;
};

// What QML reads as `Fa`: Persian digits, toman, durations, Jalali dates.
class Fa : public QObject {
    Q_OBJECT
public:
    explicit Fa(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString digits(const QVariant& value) const;
    Q_INVOKABLE QString latin(const QString& text) const;
    // The first character (code point) of a name, "؟" for an empty one.
    Q_INVOKABLE QString firstLetter(const QString& name) const;
    Q_INVOKABLE QString toman(double amount) const;
    Q_INVOKABLE QString hms(double seconds) const;
    Q_INVOKABLE QString date(const QDateTime& when) const;
    // Keeps only digits (any script, made Latin); maxLength < 0 keeps them all.
    Q_INVOKABLE QString digitsOnly(const QString& text, int maxLength = -1) const;
};

// What QML reads as `KitText`: the kit's own customer-facing texts.
class KitText : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString passwordShow READ passwordShow CONSTANT)
    Q_PROPERTY(QString passwordHide READ passwordHide CONSTANT)
public:
    explicit KitText(QObject* parent = nullptr) : QObject(parent) {}
    QString passwordShow() const;
    QString passwordHide() const;
};

}  // namespace quillarene
