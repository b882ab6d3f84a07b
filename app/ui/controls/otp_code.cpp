/*
 * Holds a one-time code as it is typed. Raw input enters through edit, is reduced to Latin digits,
 * and reaches setText, the one place that stores the code and reports it. The active cell is
 * derived from text, focus and length, and is announced only when it really moves.
 */
#include "ui/controls/otp_code.h"

#include <algorithm>

#include "ui/text/text_format.h"

namespace quillarene {

QString filterCodeDigits(const QString& edit, int maxLength) {
    // Converting first lets the test below accept just '0' to '9'.
    const QString latin = latinDigits(edit);
    QString out;
    for (QChar c : latin) {
        if (out.size() >= maxLength) break;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
    }
    return out;
}

OtpCode::OtpCode(QObject* parent) : QObject(parent) {
    // Compares with the index last announced: with length 5, typing the fifth digit leaves it at
    // 4, so nothing is emitted.
    auto track = [this] {
        const int now = activeIndex();
        if (now == lastActive_) return;
        lastActive_ = now;
        emit activeIndexChanged();
    };
    connect(this, &OtpCode::textChanged, this, track);
    connect(this, &OtpCode::focusedChanged, this, track);
    connect(this, &OtpCode::lengthChanged, this, track);
}

void OtpCode::setLength(int n) {
    n = std::max(1, n);
    if (n == length_) return;
    length_ = n;
    emit lengthChanged();
    // Shortening can leave the code exactly full, but passing false keeps that from counting as
    // completed.
    if (text_.size() > length_) setText(text_.left(length_), false);
}

QString OtpCode::faText() const { return faDigits(text_); }

void OtpCode::setFocused(bool on) {
    if (on == focused_) return;
    focused_ = on;
    emit focusedChanged();
}

int OtpCode::activeIndex() const {
    // A full code keeps its last cell active instead of pointing past the end.
    return focused_ ? std::min(int(text_.size()), length_ - 1) : -1;
}

void OtpCode::edit(const QString& raw) {
    const QString code = filterCodeDigits(raw, length_);
    if (code == text_) {
        // Nothing new (a letter, a surplus digit): the input still has to drop what was typed.
        if (raw != text_) emit textChanged();
        return;
    }
    setText(code, true);
}

void OtpCode::clear() { setText(QString(), false); }

void OtpCode::setText(const QString& t, bool fromEdit) {
    if (t == text_) return;
    // Stored before the signals, so their handlers already read the new code.
    text_ = t;
    emit textChanged();
    emit edited(text_);
    if (fromEdit && text_.size() == length_) emit completed(text_);
}

}  // namespace quillarene
