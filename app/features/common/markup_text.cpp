#include "features/common/markup_text.h"

#include <QHash>
#include <QStringList>

namespace quillarene {

namespace {

// The lower-case name of the tag between markup[open] ("<") and markup[close] (">"), with its
// "/" when it closes: "/p".
QString tagName(const QString& markup, qsizetype open, qsizetype close) {
    qsizetype i = open + 1;
    QString name;
    if (i < close && markup[i] == u'/') name.append(markup[i++]);
    while (i < close && markup[i].isLetterOrNumber()) name.append(markup[i++].toLower());
    return name;
}

// What a tag leaves in the text: a line break, a paragraph's end, or nothing (inline tags
// join their words as a browser would).
QString tagBreak(const QString& tag) {
    static const QHash<QString, QString> kBreaks = {
        {QStringLiteral("br"), QStringLiteral("\n")},
        {QStringLiteral("/li"), QStringLiteral("\n")},
        {QStringLiteral("/p"), QStringLiteral("\n\n")},
        {QStringLiteral("/div"), QStringLiteral("\n\n")},
        {QStringLiteral("/ul"), QStringLiteral("\n\n")},
        {QStringLiteral("/ol"), QStringLiteral("\n\n")},
        {QStringLiteral("/h1"), QStringLiteral("\n\n")},
        {QStringLiteral("/h2"), QStringLiteral("\n\n")},
        {QStringLiteral("/h3"), QStringLiteral("\n\n")},
        {QStringLiteral("/h4"), QStringLiteral("\n\n")},
        {QStringLiteral("/h5"), QStringLiteral("\n\n")},
        {QStringLiteral("/h6"), QStringLiteral("\n\n")}};
    return kBreaks.value(tag);
}

// "<" opens a tag only before a Latin letter, "/" or "!": "5 < 6" is text.
bool opensTag(const QString& markup, qsizetype at) {
    if (at + 1 >= markup.size()) return false;
    const QChar next = markup[at + 1];
    return (next.isLetter() && next.unicode() < 128) || next == u'/' || next == u'!';
}

QString withoutTags(const QString& markup) {
    QString out;
    out.reserve(markup.size());
    QString dropUntil;  // the end tag of a script or style, whose content is no text
    qsizetype i = 0;
    while (i < markup.size()) {
        if (markup[i] != u'<' || !opensTag(markup, i)) {
            if (dropUntil.isEmpty()) out.append(markup[i]);
            ++i;
            continue;
        }
        if (markup.mid(i, 4) == u"<!--") {
            const qsizetype end = markup.indexOf(QStringLiteral("-->"), i + 4);
            if (end < 0) break;
            i = end + 3;
            continue;
        }
        const qsizetype close = markup.indexOf(u'>', i + 1);
        if (close < 0) break;  // an unfinished tag at the very end
        const QString tag = tagName(markup, i, close);
        if (!dropUntil.isEmpty()) {
            if (tag == dropUntil) dropUntil.clear();
        } else if (tag == u"script" || tag == u"style") {
            dropUntil = u'/' + tag;
        } else {
            out.append(tagBreak(tag));
        }
        i = close + 1;
    }
    return out;
}

QString decodedReference(const QString& name) {
    static const QHash<QString, QString> kNamed = {
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("ndash"), QStringLiteral("–")},
        {QStringLiteral("mdash"), QStringLiteral("—")},
        {QStringLiteral("hellip"), QStringLiteral("…")},
        {QStringLiteral("lsquo"), QStringLiteral("‘")},
        {QStringLiteral("rsquo"), QStringLiteral("’")},
        {QStringLiteral("ldquo"), QStringLiteral("“")},
        {QStringLiteral("rdquo"), QStringLiteral("”")},
        {QStringLiteral("laquo"), QStringLiteral("«")},
        {QStringLiteral("raquo"), QStringLiteral("»")},
        {QStringLiteral("copy"), QStringLiteral("©")},
        {QStringLiteral("reg"), QStringLiteral("®")},
        {QStringLiteral("trade"), QStringLiteral("™")},
        {QStringLiteral("bull"), QStringLiteral("•")},
        {QStringLiteral("middot"), QStringLiteral("·")},
        {QStringLiteral("deg"), QStringLiteral("°")},
        {QStringLiteral("zwnj"), QStringLiteral("\u200c")}};
    if (!name.startsWith(u'#')) return kNamed.value(name);
    const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
    bool ok = false;
    const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    // Only characters a text may hold: no NUL, no lone surrogate, nothing past U+10FFFF.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
}

QString withReferencesDecoded(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype semi = text[i] == u'&' ? text.indexOf(u';', i + 1) : -1;
        // A reference is short; any other "&" is text.
        const QString decoded = semi > i + 1 && semi - i <= 10
                                    ? decodedReference(text.mid(i + 1, semi - i - 1))
                                    : QString();
        if (decoded.isEmpty()) {
            out.append(text[i++]);
        } else {
            out.append(decoded);
            i = semi + 1;
        }
    }
    return out;
}

// Each line's blanks made one, at most one empty line in a row, none at the ends.
QString tidied(const QString& text) {
    QStringList lines;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.simplified();
        if (line.isEmpty() && (lines.isEmpty() || lines.last().isEmpty())) continue;
        lines.append(line);
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines.join(u'\n');
}

}  // namespace

QString textWithoutMarkup(const QString& markup) {
    if (!markup.contains(u'<') && !markup.contains(u'&')) return markup;
    return tidied(withReferencesDecoded(withoutTags(markup)));
}

}  // namespace quillarene
