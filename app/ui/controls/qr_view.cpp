/*
 * Encodes text into a matrix of QR modules and paints the dark ones as filled squares. The painter
 * keeps the matrix it got when its text was set, so a repaint or a new colour needs no encoding.
 * Text that is too long leaves no matrix: nothing is painted and the module count is 0.
 */
#include "ui/controls/qr_view.h"

#include <QPainter>
#include <qrcodegen/qrcodegen.hpp>

namespace quillarene {

std::optional<QrMatrix> encodeQr(const QString& text) {
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    const QByteArray utf8 = text.toUtf8();
    bool ascii = true;
    for (char c : utf8) ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
    std::vector<QrSegment> segments;
    if (ascii) {
        segments = QrSegment::makeSegments(utf8.constData());
    } else {
        segments.push_back(QrSegment::makeEci(26));  // UTF-8
        segments.push_back(
            QrSegment::makeBytes(std::vector<std::uint8_t>(utf8.begin(), utf8.end())));
    }
    try {
        // No error-correction boost: the level stays M.
        const QrCode code = QrCode::encodeSegments(segments, QrCode::Ecc::MEDIUM, 1, 40, -1, false);
        QrMatrix m;
        m.size = code.getSize();
        m.dark.resize(std::size_t(m.size) * std::size_t(m.size));
        for (int y = 0; y < m.size; ++y)
            for (int x = 0; x < m.size; ++x)
                m.dark[std::size_t(y * m.size + x)] = code.getModule(x, y);
        return m;
    } catch (const qrcodegen::data_too_long&) {
        return std::nullopt;
    }
}

QrPainter::QrPainter(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void QrPainter::setText(const QString& t) {
    // An item without a matrix encodes even when the given text equals the stored one; this covers
    // the first set and a text that failed before.
    if (t == text_ && matrix_) return;
    text_ = t;
    matrix_ = encodeQr(t);
    emit textChanged();
    update();
}

void QrPainter::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    emit colorChanged();
    update();
}

void QrPainter::paint(QPainter* painter) {
    if (!matrix_ || matrix_->size == 0) return;
    // The width alone sets the cell, so an item lower than it is wide has no room for the last
    // rows. At 290 units, 29 modules get cells of 10, each filled 10.4 wide.
    const double cell = width() / matrix_->size;
    painter->setPen(Qt::NoPen);
    for (int r = 0; r < matrix_->size; ++r)
        for (int c = 0; c < matrix_->size; ++c)
            if (matrix_->at(r, c))
                painter->fillRect(QRectF(c * cell, r * cell, cell + 0.4, cell + 0.4), color_);
}

}  // namespace quillarene
