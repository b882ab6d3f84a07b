#pragma once

#include <QQuickPaintedItem>
#include <QSizeF>

#include "lan/weather.h"

class QPainter;

namespace quillarene {

// Draws the animated weather icon of `kind` in an area of `size`, scaled to its shorter side
// and centred. `phase` is the animation time in seconds.
void paintWeatherGlyph(QPainter* painter, const QSizeF& size, WxKind kind, bool isDay,
                       double phase);

// The weather card's glyph. kind is the WxKind index; an index out of range draws nothing.
// Clouds and drops reach up to 0.2 of the glyph's side beyond its area, so the item may be
// larger than the area by `bleed` on every side, the glyph sized by the area inside.
class WeatherGlyph : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(bool isDay READ isDay WRITE setIsDay NOTIFY isDayChanged)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(double bleed READ bleed WRITE setBleed NOTIFY bleedChanged)
public:
    explicit WeatherGlyph(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    int kind() const { return kind_; }
    void setKind(int k);
    bool isDay() const { return isDay_; }
    void setIsDay(bool on);
    double phase() const { return phase_; }
    void setPhase(double p);
    double bleed() const { return bleed_; }
    void setBleed(double b);
    // How many times the glyph was painted (the repaint rule is observable).
    int paints() const { return paints_; }

signals:
    void kindChanged();
    void isDayChanged();
    void phaseChanged();
    void bleedChanged();

private:
    int kind_ = 0;
    bool isDay_ = true;
    double phase_ = 0;
    double bleed_ = 0;
    int paints_ = 0;
};

}  // namespace quillarene
