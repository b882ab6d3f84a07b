/*
 * Adds Unicode direction marks to a text and writes the result into a Text item's own property.
 * The setters of TextDirection each store their value and call apply(), which does nothing until
 * there is a Text target, so they may be called in any order. The text is kept as given, and the
 * marked form is worked out afresh on each write.
 */
#include "ui/text/text_direction.h"

#include <QQuickItem>

namespace quillarene {

namespace {

constexpr char16_t kLeftToRightMark = u'\u200E';
constexpr char16_t kRightToLeftMark = u'\u200F';
constexpr char16_t kLeftToRightIsolate = u'\u2066';
constexpr char16_t kPopIsolate = u'\u2069';

bool isLineBreak(QChar c) {
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool holdsRightToLeftLetter(QStringView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line[i].unicode();
        // Some right-to-left scripts lie above U+FFFF, where a letter takes two code units; the
        // pair has to be joined before its direction can be looked up.
        if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line[i], line[i + 1]);
            ++i;
        }
        const QChar::Direction d = QChar::direction(c);
        // Digits and punctuation have other direction classes, so a line of digits alone counts as
        // having no right-to-left letter.
        if (d == QChar::DirR || d == QChar::DirAL) return true;
    }
    return false;
}

}  // namespace

QString directedText(const QString& text, bool leftToRight) {
    // This also makes the function repeatable: its own result starts with a mark and comes back
    // unchanged.
    if (text.isEmpty() || text.front() == kLeftToRightMark || text.front() == kRightToLeftMark)
        return text;
    if (leftToRight) return QChar(kLeftToRightMark) + text;
    // The text runs right to left as a whole, so it keeps the alignment of the layout; each
    // line without a right-to-left letter is one left-to-right run inside it. Qt Quick lays a
    // plain text out as one paragraph whatever its breaks, so a mark per line would not do.
    QString out;
    out.reserve(text.size() + 8);
    out.append(QChar(kRightToLeftMark));
    qsizetype start = 0;
    // After a trailing break start equals the size; sliced() allows that and gives an empty line,
    // which adds nothing.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isLineBreak(text[end])) ++end;
        const QStringView line = QStringView(text).sliced(start, end - start);
        if (line.isEmpty() || holdsRightToLeftLetter(line)) {
            out.append(line);
        } else {
            out.append(QChar(kLeftToRightIsolate));
            out.append(line);
            out.append(QChar(kPopIsolate));
        }
        // The break follows the closing isolate, so each isolate opens and closes within its line.
        if (end < text.size()) out.append(text[end]);
        start = end + 1;
    }
    return out;
}

QMetaProperty TextDirection::shownTextProperty(const QObject* item) {
    for (const QMetaObject* type = item ? item->metaObject() : nullptr; type;
         type = type->superClass()) {
        // Looking the name up on QQuickText's own meta-object passes over a "text" that a derived
        // QML type declares. A null item or another kind of item gives an invalid property, which
        // apply() checks for.
        if (qstrcmp(type->className(), "QQuickText") == 0)
            return type->property(type->indexOfProperty("text"));
    }
    return {};
}

void TextDirection::setTarget(QQuickItem* target) {
    if (target_ == target) return;
    target_ = target;
    // The property belongs to the target's type, so it is looked up again before apply() writes.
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
