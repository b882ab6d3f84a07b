#pragma once

#include <QObject>
#include <QString>

namespace quillarene {

// Two slots for a text that cross-fades when it changes: the new text goes into the hidden
// slot, which then becomes the shown one while the other fades out.
class TextSwap : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString first READ first NOTIFY slotsChanged)
    Q_PROPERTY(QString second READ second NOTIFY slotsChanged)
    Q_PROPERTY(bool firstShown READ firstShown NOTIFY slotsChanged)
public:
    explicit TextSwap(QObject* parent = nullptr) : QObject(parent) {}

    QString text() const { return firstShown_ ? first_ : second_; }
    void setText(const QString& t) {
        if (t == text()) return;
        (firstShown_ ? second_ : first_) = t;
        firstShown_ = !firstShown_;
        emit slotsChanged();
        emit textChanged();
    }
    QString first() const { return first_; }
    QString second() const { return second_; }
    bool firstShown() const { return firstShown_; }

signals:
    void textChanged();
    void slotsChanged();

private:
    QString first_;
    QString second_;
    bool firstShown_ = true;
};

}  // namespace quillarene
