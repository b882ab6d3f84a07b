#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantAnimation>

namespace quillarene {

// The five-bar equaliser mark: the bars move on a 1.4 s phase while playing and sink to rest
// over 0.5 s when playback stops. Built in lite mode it never moves: it shows still bars.
class MusicEqBars : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(double phase READ phase NOTIFY frame)
    Q_PROPERTY(double amplitude READ amplitude NOTIFY frame)
    Q_PROPERTY(bool moving READ moving NOTIFY frame)
public:
    static constexpr int kBars = 5;

    explicit MusicEqBars(QQuickItem* parent = nullptr);

    bool playing() const { return playing_; }
    void setPlaying(bool playing);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double level() const { return level_; }
    void setLevel(double level);
    double phase() const;
    double amplitude() const;
    bool moving() const;

    void paint(QPainter* painter) override;
    void componentComplete() override;

signals:
    void playingChanged();
    void colorChanged();
    void levelChanged();
    void frame();

private:
    bool lite_;
    bool playing_ = false;
    bool complete_ = false;
    QColor color_;
    double level_ = 1;
    QVariantAnimation* phase_ = nullptr;
    QVariantAnimation* amp_ = nullptr;
};

}  // namespace quillarene
