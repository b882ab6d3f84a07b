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

WireJson OrderedJsonObject::toWireJson() const {
    WireJson out = WireJson::object();
    for (const Member& m : members_)
        out.add(m.key, m.nested ? m.nested->toWireJson() : WireJson::fromJsonValue(m.value));
    return out;
}

QByteArray compactJsonText(const QJsonValue& value) {
    // QJsonDocument only writes arrays and objects: wrap the value and strip the brackets.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

void appendJsonString(QByteArray& out, QStringView text) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Written through a pointer into room for the longest form, six bytes a code unit
    // ("\\u00XX"), then cut to what was used: a manifest sends 300,000 of these.
    const qsizetype start = out.size();
    out.resize(start + 6 * text.size() + 2);
    char* p = out.data() + start;
    const auto put = [&p](char32_t u, int n, unsigned lead) {
        *p++ = char(lead | (u >> (6 * (n - 1))));
        for (int k = n - 2; k >= 0; --k) *p++ = char(0x80 | ((u >> (6 * k)) & 0x3f));
    };
    const auto escape = [&p](char c) {
        *p++ = '\\';
        *p++ = c;
    };
    *p++ = '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            switch (c) {
                case u'"':
                    escape('"');
                    break;
                case u'\\':
                    escape('\\');
                    break;
                case u'\b':
                    escape('b');
                    break;
                case u'\f':
                    escape('f');
                    break;
                case u'\n':
                    escape('n');
                    break;
                case u'\r':
                    escape('r');
                    break;
                case u'\t':
                    escape('t');
                    break;
                default:
                    if (c < 0x20) {
                        escape('u');
                        *p++ = '0';
                        *p++ = '0';
                        *p++ = kHex[c >> 4];
                        *p++ = kHex[c & 0xf];
                    } else {
                        *p++ = char(c);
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
            escape('u');
            for (int shift = 12; shift >= 0; shift -= 4) *p++ = kHex[(c >> shift) & 0xf];
        } else {
            put(c, 3, 0xe0);
        }
    }
    *p++ = '"';
    out.resize(p - out.constData());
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
