#pragma once

#include <QObject>
#include <QString>

namespace quillarene {

// Every edit of the hidden code input: digits of any script become Latin, everything else is
// dropped, at most maxLength digits are kept (the caret then goes to the end).
QString filterCodeDigits(const QString& edit, int maxLength);

// The state of a one-time-code field: the code in Latin digits, which cell is active, and the
// two reports. `edited` follows every change of the code; `completed` only an edit that brings
// it to full length (moving the caret or retyping a full code's surplus reports nothing).
class OtpCode : public QObject {
    Q_OBJECT
    Q_PROPERTY(int length READ length WRITE setLength NOTIFY lengthChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString faText READ faText NOTIFY textChanged)
    Q_PROPERTY(int count READ count NOTIFY textChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeIndexChanged)
public:
    explicit OtpCode(QObject* parent = nullptr);

    int length() const { return length_; }
    void setLength(int n);
    QString text() const { return text_; }
    QString faText() const;
    int count() const { return int(text_.size()); }
    bool focused() const { return focused_; }
    void setFocused(bool on);
    // The cell that takes the next digit while the field has focus; -1 without focus.
    int activeIndex() const;

    // One edit of the hidden input; its text then follows `text`.
    Q_INVOKABLE void edit(const QString& raw);
    Q_INVOKABLE void clear();

signals:
    void lengthChanged();
    void textChanged();
    void focusedChanged();
    void activeIndexChanged();
    void edited(const QString& code);
    void completed(const QString& code);

private:
    void setText(const QString& t, bool fromEdit);

    int length_ = 5;
    QString text_;
    bool focused_ = false;
    int lastActive_ = -1;
};

}  // namespace quillarene
