#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <optional>
#include <vector>

namespace quillarene {

// An encoded QR symbol: n × n modules, dark or light, row by row.
struct QrMatrix {
    int size = 0;
    std::vector<bool> dark;
    bool at(int row, int column) const { return dark[std::size_t(row * size + column)]; }
};

// Level M, the smallest version that fits, the mode the text allows (numeric, alphanumeric,
// else UTF-8 bytes behind a UTF-8 ECI header when the text is not plain ASCII). Nothing when the
// text is too long for version 40.
std::optional<QrMatrix> encodeQr(const QString& text);

// Draws the modules of a QR symbol edge to edge; dark modules overlap their neighbours by 0.4
// units so that no seams show between them.
class QrPainter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)
public:
    explicit QrPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString text() const { return text_; }
    void setText(const QString& t);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    int moduleCount() const { return matrix_ ? matrix_->size : 0; }

signals:
    void textChanged();
    void colorChanged();

private:
    QString text_;
    QColor color_ = QColor(0xFF14091F);
    std::optional<QrMatrix> matrix_;
};

}  // namespace quillarene
