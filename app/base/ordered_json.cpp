#include "base/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quillarene {

OrderedJsonObject& OrderedJsonObject::add(const QString& key, const QJsonValue& value) {
    members_.push_back(Member{key, value, nullptr});
    return *this;
}

OrderedJsonObject& OrderedJsonObject::add(const QString& key, const OrderedJsonObject& nested) {
    members_.push_back(Member{key, {}, std::make_shared<OrderedJsonObject>(nested)});
    return *this;
}

QByteArray compactJsonText(const QJsonValue& value) {
    // QJsonDocument only writes arrays and objects: wrap the value and strip the brackets.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

void appendJsonString(QByteArray& out, QStringView text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto put = [&out](char32_t u, int n, unsigned lead) {
        out += char(lead | (u >> (6 * (n - 1))));
        for (int k = n - 2; k >= 0; --k) out += char(0x80 | ((u >> (6 * k)) & 0x3f));
    };
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            switch (c) {
                case u'"':
                    out += "\\\"";
                    break;
                case u'\\':
                    out += "\\\\";
                    break;
                case u'\b':
                    out += "\\b";
                    break;
                case u'\f':
                    out += "\\f";
                    break;
                case u'\n':
                    out += "\\n";
                    break;
                case u'\r':
                    out += "\\r";
                    break;
                case u'\t':
                    out += "\\t";
                    break;
                default:
                    if (c < 0x20) {
                        out += "\\u00";
                        out += kHex[c >> 4];
                        out += kHex[c & 0xf];
                    } else {
                        out += char(c);
                    }
            }
        } else if (c < 0x800) {
            put(c, 2, 0xc0);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            put(QChar::surrogateToUcs4(c, text[i + 1].unicode()), 4, 0xf0);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // A lone half is escaped, as QJsonDocument writes it.
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xf];
        } else {
            put(c, 3, 0xe0);
        }
    }
    out += '"';
}

QByteArray OrderedJsonObject::toCompactJson() const {
    QByteArray out("{");
    bool first = true;
    for (const Member& m : members_) {
        if (!first) out += ',';
        first = false;
        out += compactJsonText(QJsonValue(m.key));
        out += ':';
        out += m.nested ? m.nested->toCompactJson() : compactJsonText(m.value);
    }
    out += '}';
    return out;
}

QJsonObject OrderedJsonObject::toJsonObject() const {
    QJsonObject o;
    for (const Member& m : members_) {
        o.insert(m.key, m.nested ? QJsonValue(m.nested->toJsonObject()) : m.value);
    }
    return o;
}

}  // namespace quillarene
