#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <utility>
#include <vector>

class QPainter;

namespace quillarene {

// The lane of the transfer flow: light packets from the lane's start to its end while active,
// twinkling dots while waiting, dashes once failed or cancelled, and the progress line.
class FlowLane : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double t READ t WRITE setT NOTIFY changed)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(int phase READ phase WRITE setPhase NOTIFY changed)
    Q_PROPERTY(bool rtl READ rtl WRITE setRtl NOTIFY changed)
    Q_PROPERTY(QColor phaseColor READ phaseColor WRITE setPhaseColor NOTIFY changed)
    Q_PROPERTY(QColor packetColor READ packetColor WRITE setPacketColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
public:
    // The transfer's phases, in this order.
    enum Phase { Waiting, Active, Done, Failed, Cancelled };
    Q_ENUM(Phase)

    static constexpr double kInset = 6;
    static constexpr double kStroke = 4;

    explicit FlowLane(QQuickItem* parent = nullptr);

    // One packet (or dot) per 44 units of lane, 3 to 10.
    static int packetCount(double width);
    // Where the lane starts: its left end under right-to-left direction, else its right end.
    static double startX(double width, bool rtl);
    static double endX(double width, bool rtl) { return startX(width, !rtl); }
    // The failed or cancelled lane's dashes, as [from, to] x pairs from the start on.
    static std::vector<std::pair<double, double>> dashes(double width, bool rtl);

    static void paintLane(QPainter* painter, const QSizeF& size, double t, double progress,
                          Phase phase, bool rtl, const QColor& phaseColor,
                          const QColor& packetColor, const QColor& trackColor);

    void paint(QPainter* painter) override;

    double t() const { return t_; }
    void setT(double v);
    double progress() const { return progress_; }
    void setProgress(double v);
    int phase() const { return phase_; }
    void setPhase(int p);
    bool rtl() const { return rtl_; }
    void setRtl(bool on);
    QColor phaseColor() const { return phaseColor_; }
    void setPhaseColor(const QColor& c);
    QColor packetColor() const { return packetColor_; }
    void setPacketColor(const QColor& c);
    QColor trackColor() const { return trackColor_; }
    void setTrackColor(const QColor& c);
    int paints() const { return paints_; }

signals:
    void changed();

private:
    template <typename T>
    void assign(T& field, const T& value);

    double t_ = 0;
    double progress_ = 0;
    int phase_ = Waiting;
    bool rtl_ = false;
    QColor phaseColor_ = Qt::white;
    QColor packetColor_ = Qt::white;
    QColor trackColor_ = Qt::gray;
    int paints_ = 0;
};

// The destination node's ring: a rounded outline with its track, filled clockwise along the
// closed outline to `value`.
class TransferRing : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor track READ track WRITE setTrack NOTIFY changed)
public:
    static constexpr double kWidth = 3.5;

    explicit TransferRing(QQuickItem* parent = nullptr);

    // The part of the closed rounded outline of rect from its start (the bottom of the left
    // edge, where the lower-left corner begins) clockwise to fraction of its length.
    static QPainterPath outlinePart(const QRectF& rect, double radius, double fraction);
    static double outlineLength(const QRectF& rect, double radius);

    void paint(QPainter* painter) override;

    double value() const { return value_; }
    void setValue(double v);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    QColor track() const { return track_; }
    void setTrack(const QColor& c);

signals:
    void changed();

private:
    double value_ = 0;
    QColor color_ = Qt::white;
    QColor track_ = Qt::gray;
};

}  // namespace quillarene
