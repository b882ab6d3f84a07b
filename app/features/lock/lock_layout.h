#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QRectF>
#include <QSizeF>

namespace quillarene {

// Where the lock screen's content goes in its main area. The sign-in card is what the screen
// is for: its texts never shrink below three quarters of their size. When room runs out, what
// matters less gives way first: the featured game's credit, then the activity cards, then the
// card's own lockup (the top bar shows it too) and its looser spacing; where even then the
// whole content cannot be read, the time blocks give way and the form stands alone. The notice
// never gives way: it is short-lived and the content keeps clear of it.
class LockLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The main area's size.
    Q_PROPERTY(QSizeF area READ area WRITE setArea NOTIFY inputsChanged)
    // The content's size as laid out, and the form column's rectangle inside it.
    Q_PROPERTY(QSizeF content READ content WRITE setContent NOTIFY inputsChanged)
    // The narrowest the wide row can be and still hold both columns at their size.
    Q_PROPERTY(qreal narrowestRow READ narrowestRow WRITE setNarrowestRow NOTIFY inputsChanged)
    Q_PROPERTY(QRectF form READ form WRITE setForm NOTIFY inputsChanged)
    // How much shorter the form column is in its compact form (without the card's lockup and
    // with tighter spacing); what decides the compact form must not depend on it.
    Q_PROPERTY(qreal compactSaving READ compactSaving WRITE setCompactSaving NOTIFY inputsChanged)
    // What the content keeps clear of, in the main area's coordinates; empty when not shown.
    Q_PROPERTY(QRectF notice READ notice WRITE setNotice NOTIFY inputsChanged)
    Q_PROPERTY(QRectF cards READ cards WRITE setCards NOTIFY inputsChanged)
    Q_PROPERTY(QRectF credit READ credit WRITE setCredit NOTIFY inputsChanged)

    Q_PROPERTY(bool wide READ wide NOTIFY wideChanged)
    // The wide row's width: as wide as it may be, narrower where that keeps room for the cards.
    Q_PROPERTY(qreal rowWidth READ rowWidth NOTIFY rowWidthChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
    // The content's rectangle on the main area, scaled down (never up) to fit.
    Q_PROPERTY(QRectF fitted READ fitted NOTIFY fittedChanged)
    Q_PROPERTY(qreal scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(bool cardsShown READ cardsShown NOTIFY cardsShownChanged)
    Q_PROPERTY(bool creditShown READ creditShown NOTIFY creditShownChanged)
    Q_PROPERTY(bool timeShown READ timeShown NOTIFY timeShownChanged)
public:
    // The wide arrangement needs this much room.
    static constexpr qreal kWideWidth = 980;
    static constexpr qreal kWideHeight = 520;
    static constexpr qreal kWidestRow = 1240;
    // The narrower widths of the row that are tried.
    static constexpr int kRowSteps = 12;
    // The least the sign-in card is drawn at, of its size.
    static constexpr qreal kLeastScale = 0.75;
    // The space kept around what the content keeps clear of.
    static constexpr qreal kClearance = 16;

    explicit LockLayout(QObject* parent = nullptr);

    QSizeF area() const { return area_; }
    void setArea(const QSizeF& size);
    QSizeF content() const { return content_; }
    void setContent(const QSizeF& size);
    qreal narrowestRow() const { return narrowestRow_; }
    void setNarrowestRow(qreal width);
    QRectF form() const { return form_; }
    void setForm(const QRectF& rect);
    qreal compactSaving() const { return compactSaving_; }
    void setCompactSaving(qreal height);
    QRectF notice() const { return notice_; }
    void setNotice(const QRectF& rect);
    QRectF cards() const { return cards_; }
    void setCards(const QRectF& rect);
    QRectF credit() const { return credit_; }
    void setCredit(const QRectF& rect);

    bool wide() const { return wide_; }
    qreal rowWidth() const { return rowWidth_; }
    bool compact() const { return compact_; }
    QRectF fitted() const { return fitted_; }
    qreal scale() const;
    bool cardsShown() const { return cardsShown_; }
    bool creditShown() const { return creditShown_; }
    bool timeShown() const { return timeShown_; }

signals:
    void inputsChanged();
    void wideChanged();
    void rowWidthChanged();
    void compactChanged();
    void fittedChanged();
    void scaleChanged();
    void cardsShownChanged();
    void creditShownChanged();
    void timeShownChanged();

private:
    template <typename T>
    void set(T& field, const T& value);
    void update();

    bool pending_ = false;
    QSizeF area_;
    QSizeF content_;
    qreal narrowestRow_ = 0;
    QRectF form_;
    qreal compactSaving_ = 0;
    QRectF notice_;
    QRectF cards_;
    QRectF credit_;
    bool wide_ = false;
    qreal rowWidth_ = 0;
    bool compact_ = false;
    QRectF fitted_;
    bool cardsShown_ = true;
    bool creditShown_ = true;
    bool timeShown_ = true;
};

}  // namespace quillarene
