#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>

class QQuickItem;

namespace quillarene {

// How the kit lays a line out. A line that holds a right-to-left letter runs right to left,
// whatever its first letter: Qt takes a plain text's direction from its first strong letter,
// so "Steam وصل است" would otherwise run left to right with the Latin word at the left end. A
// line with none ("Hello, world!", a Latin title) runs left to right, still aligned as the
// right-to-left text around it. A text set left to right as a whole (an address, a code, a
// technical value) starts with a left-to-right mark instead. A text that begins with its own
// mark keeps it; an empty text stays empty. Latin runs inside a Persian sentence (key
// combinations, sizes) are isolated where the sentence is written.
QString directedText(const QString& text, bool leftToRight = false);

// Writes directedText of `text` into the Text item `target` underneath. AppText declares its
// own `text` over the item's, so what callers give and read stays the text as given.
class TextDirection : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool leftToRight READ leftToRight WRITE setLeftToRight NOTIFY changed)
public:
    explicit TextDirection(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* target() const { return target_; }
    void setTarget(QQuickItem* target);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool leftToRight() const { return leftToRight_; }
    void setLeftToRight(bool leftToRight);

    // The Text item's own text property, under any property a QML type declares over it.
    static QMetaProperty shownTextProperty(const QObject* item);

signals:
    void changed();

private:
    void apply();

    QPointer<QQuickItem> target_;
    QMetaProperty shown_;
    QString text_;
    bool leftToRight_ = false;
};

}  // namespace quillarene
