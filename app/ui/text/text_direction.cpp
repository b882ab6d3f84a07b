#include "ui/text/text_direction.h"

#include <QQuickItem>

namespace quillarene {

namespace {

constexpr char16_t kLeftToRightMark = u'\u200E';
constexpr char16_t kRightToLeftMark = u'\u200F';

}  // namespace

QString directedText(const QString& text, bool leftToRight) {
    if (text.isEmpty() || text.front() == kLeftToRightMark || text.front() == kRightToLeftMark)
        return text;
    return QChar(leftToRight ? kLeftToRightMark : kRightToLeftMark) + text;
}

QMetaProperty TextDirection::shownTextProperty(const QObject* item) {
    for (const QMetaObject* type = item ? item->metaObject() : nullptr; type;
         type = type->superClass()) {
        if (qstrcmp(type->className(), "QQuickText") == 0)
            return type->property(type->indexOfProperty("text"));
    }
    return {};
}

void TextDirection::setTarget(QQuickItem* target) {
    if (target_ == target) return;
    target_ = target;
    shown_ = shownTextProperty(target);
    apply();
    emit changed();
}

void TextDirection::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    apply();
    emit changed();
}

void TextDirection::setLeftToRight(bool leftToRight) {
    if (leftToRight_ == leftToRight) return;
    leftToRight_ = leftToRight;
    apply();
    emit changed();
}

void TextDirection::apply() {
    if (!target_ || !shown_.isValid()) return;
    shown_.write(target_, directedText(text_, leftToRight_));
}

}  // namespace quillarene
