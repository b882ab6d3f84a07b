#include "lan/frame.h"

#include <QJsonArray>
#include <QMessageAuthenticationCode>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace quillarene {

QString hexOf(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

std::optional<QByteArray> hexDecode(const QString& text) {
    const QString hex = text.trimmed();
    if (hex.size() % 2 != 0) return std::nullopt;
    QByteArray out;
    out.reserve(hex.size() / 2);
    auto nibble = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]);
        const int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.append(static_cast<char>((hi << 4) | lo));
    }
    return out;
}

namespace {

bool needsEscape(char16_t u) {
    return u < 0x20 || u == u'"' || u == u'\\' || QChar::isSurrogate(u);
}

void appendStringLiteral(QString& out, QStringView text) {
    static constexpr char kHex[] = "0123456789abcdef";
    auto unicodeEscape = [&out](char16_t u) {
        out += u"\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += QChar(kHex[(u >> shift) & 0xf]);
    };
    out += u'"';
    qsizetype i = 0;
    while (i < text.size()) {
        // Plain characters go over in runs.
        const qsizetype runStart = i;
        while (i < text.size() && !needsEscape(text[i].unicode())) ++i;
        if (i > runStart) out += text.sliced(runStart, i - runStart);
        if (i >= text.size()) break;
        const char16_t u = text[i].unicode();
        switch (u) {
            case u'"':
                out += u"\\\"";
                break;
            case u'\\':
                out += u"\\\\";
                break;
            case u'\b':
                out += u"\\b";
                break;
            case u'\t':
                out += u"\\t";
                break;
            case u'\n':
                out += u"\\n";
                break;
            case u'\f':
                out += u"\\f";
                break;
            case u'\r':
                out += u"\\r";
                break;
            default:
                if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
                    QChar::isLowSurrogate(text[i + 1].unicode())) {
                    out += text.sliced(i, 2);
                    ++i;
                } else {
                    // Control characters and surrogates that are not part of a pair.
                    unicodeEscape(u);
                }
                break;
        }
        ++i;
    }
    out += u'"';
}

void appendInteger(QString& out, qint64 value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out += QLatin1String(buf, r.ptr - buf);
}

}  // namespace

QString jsonStringLiteral(QStringView text) {
    QString out;
    out.reserve(text.size() + 2);
    appendStringLiteral(out, text);
    return out;
}

QString jsonNumberText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    QString out;
    if (std::signbit(value)) {
        out += u'-';
        value = -value;
    }
    // Shortest round-trip digits d1.d2...dk e(n-1); ECMAScript lays them out by n.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, size_t(r.ptr - buf));
    const size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits += c;
    int exponent = 0;
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);
    const int k = int(digits.size());
    const int n = exponent + 1;
    std::string text;
    bool bareInteger = false;
    if (k <= n && n <= 21) {
        text = digits + std::string(size_t(n - k), '0');
        bareInteger = true;
    } else if (0 < n && n <= 21) {
        text = digits.substr(0, size_t(n)) + '.' + digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        text = "0." + std::string(size_t(-n), '0') + digits;
    } else {
        text = digits.substr(0, 1);
        if (k > 1) text += '.' + digits.substr(1);
        text += 'e';
        text += (n - 1 >= 0) ? '+' : '-';
        text += std::to_string(std::abs(n - 1));
    }
    if (bareInteger) text += ".0";
    out += QString::fromLatin1(text.data(), qsizetype(text.size()));
    return out;
}

namespace {

bool isIntegerValue(const QJsonValue& v) {
    return v.isDouble() && v.toVariant().typeId() == QMetaType::LongLong;
}

void writeCanonical(QString& out, const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            out += u"null";
            return;
        case QJsonValue::Bool:
            out += v.toBool() ? u"true" : u"false";
            return;
        case QJsonValue::Double:
            if (isIntegerValue(v))
                out += QString::number(v.toVariant().toLongLong());
            else
                out += jsonNumberText(v.toDouble());
            return;
        case QJsonValue::String:
            out += jsonStringLiteral(v.toString());
            return;
        case QJsonValue::Array: {
            out += u'[';
            bool first = true;
            for (const QJsonValue& item : v.toArray()) {
                if (!first) out += u',';
                first = false;
                writeCanonical(out, item);
            }
            out += u']';
            return;
        }
        case QJsonValue::Object: {
            const QJsonObject o = v.toObject();
            QStringList keys = o.keys();
            std::sort(keys.begin(), keys.end());  // QString orders by UTF-16 code units
            out += u'{';
            bool first = true;
            for (const QString& key : keys) {
                if (!first) out += u',';
                first = false;
                out += jsonStringLiteral(key);
                out += u':';
                writeCanonical(out, o.value(key));
            }
            out += u'}';
            return;
        }
    }
}

void writeCanonical(QString& out, const WireJson& v) {
    switch (v.kind) {
        case WireJson::Kind::null:
            out += u"null";
            return;
        case WireJson::Kind::boolean:
            out += v.boolean ? u"true" : u"false";
            return;
        case WireJson::Kind::integer:
            appendInteger(out, v.integer);
            return;
        case WireJson::Kind::number:
            out += jsonNumberText(v.number);
            return;
        case WireJson::Kind::string:
            appendStringLiteral(out, v.string);
            return;
        case WireJson::Kind::array: {
            out += u'[';
            for (size_t i = 0; i < v.items.size(); ++i) {
                if (i) out += u',';
                writeCanonical(out, v.items[i]);
            }
            out += u']';
            return;
        }
        case WireJson::Kind::object: {
            // A key written twice keeps its last value, as the reader's map does.
            out += u'{';
            bool first = true;
            for (qsizetype i : v.sortedMembers()) {
                if (!first) out += u',';
                first = false;
                appendStringLiteral(out, v.keys[i]);
                out += u':';
                writeCanonical(out, v.items[size_t(i)]);
            }
            out += u'}';
            return;
        }
    }
}

// Compact text with object members in the order they were built.
void writeInOrder(QString& out, const WireJson& v) {
    switch (v.kind) {
        case WireJson::Kind::array:
            out += u'[';
            for (size_t i = 0; i < v.items.size(); ++i) {
                if (i) out += u',';
                writeInOrder(out, v.items[i]);
            }
            out += u']';
            return;
        case WireJson::Kind::object:
            out += u'{';
            for (qsizetype i = 0; i < v.keys.size(); ++i) {
                if (i) out += u',';
                appendStringLiteral(out, v.keys[i]);
                out += u':';
                writeInOrder(out, v.items[size_t(i)]);
            }
            out += u'}';
            return;
        default:
            writeCanonical(out, v);
            return;
    }
}

bool hasJsonForm(const WireJson& v) {
    if (v.kind == WireJson::Kind::number) return std::isfinite(v.number);
    return std::all_of(v.items.begin(), v.items.end(),
                       [](const WireJson& x) { return hasJsonForm(x); });
}

// Missing, null or text; anything else refuses the frame.
bool readOptionalText(const WireJson& root, const QString& key, std::optional<QString>& out) {
    const WireJson* v = root.member(key);
    if (!v || v->kind == WireJson::Kind::null) {
        out.reset();
        return true;
    }
    if (v->kind != WireJson::Kind::string) return false;
    out = v->string;
    return true;
}

}  // namespace

QString canonicalJson(const QJsonValue& value) {
    QString out;
    writeCanonical(out, value);
    return out;
}

QString canonicalJson(const WireJson& value) {
    QString out;
    writeCanonical(out, value);
    return out;
}

QByteArray hmacSha256(const QByteArray& key, const QString& text) {
    return QMessageAuthenticationCode::hash(text.toUtf8(), key, QCryptographicHash::Sha256);
}

bool constantTimeEquals(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= char16_t(a[i].unicode() ^ b[i].unicode());
    return diff == 0;
}

QByteArray sessionKey(const QByteArray& secret, const QString& challenge, const QString& agentId) {
    return hmacSha256(secret, QStringLiteral("sess|") + challenge + u'|' + agentId);
}

Frame::Frame(QString f, qint64 s, QString y, std::optional<QString> r, QJsonObject d,
             std::optional<QString> a, QString g)
    : f_(std::move(f)),
      s_(s),
      y_(std::move(y)),
      r_(std::move(r)),
      data_(WireJson::fromJsonValue(d)),
      d_(std::move(d)),
      a_(std::move(a)),
      g_(std::move(g)) {}

Frame::Frame(QString f, qint64 s, QString y, std::optional<QString> r, WireJson d,
             std::optional<QString> a, QString g)
    : f_(std::move(f)),
      s_(s),
      y_(std::move(y)),
      r_(std::move(r)),
      data_(d.kind == WireJson::Kind::object ? std::move(d) : WireJson::object()),
      a_(std::move(a)),
      g_(std::move(g)) {}

std::optional<QString> Frame::encode() const {
    if (!hasJsonForm(data_)) return std::nullopt;
    // Written by hand so the hub reads back exactly the numbers that were signed.
    QString out = QStringLiteral("{");
    if (a_) out += QStringLiteral("\"a\":") + jsonStringLiteral(*a_) + u',';
    out += QStringLiteral("\"f\":") + jsonStringLiteral(f_);
    out += QStringLiteral(",\"s\":") + QString::number(s_);
    out += QStringLiteral(",\"y\":") + jsonStringLiteral(y_);
    if (r_) out += QStringLiteral(",\"r\":") + jsonStringLiteral(*r_);
    out += QStringLiteral(",\"d\":");
    writeInOrder(out, data_);
    out += QStringLiteral(",\"g\":") + jsonStringLiteral(g_);
    out += u'}';
    return out;
}

std::optional<Frame> Frame::decode(const QString& message) {
    std::optional<WireJson> root = WireJson::parse(message);
    if (!root || root->kind != WireJson::Kind::object) return std::nullopt;

    const WireJson* f = root->member(QStringLiteral("f"));
    if (!f || f->kind != WireJson::Kind::string ||
        (f->string != QLatin1String("a") && f->string != QLatin1String("h")))
        return std::nullopt;
    const WireJson* s = root->member(QStringLiteral("s"));
    if (!s || s->kind != WireJson::Kind::integer) return std::nullopt;
    const WireJson* y = root->member(QStringLiteral("y"));
    if (!y || y->kind != WireJson::Kind::string) return std::nullopt;

    Frame frame;
    frame.f_ = f->string;
    frame.s_ = s->integer;
    frame.y_ = y->string;
    std::optional<QString> g;
    if (!readOptionalText(*root, QStringLiteral("r"), frame.r_) ||
        !readOptionalText(*root, QStringLiteral("a"), frame.a_) ||
        !readOptionalText(*root, QStringLiteral("g"), g))
        return std::nullopt;
    frame.g_ = g.value_or(QString());

    const WireJson* d = root->member(QStringLiteral("d"));
    if (d && d->kind == WireJson::Kind::object) {
        // root is ours and not const: take d over instead of copying a large message.
        frame.data_ = std::move(*const_cast<WireJson*>(d));
        // The canonical text is never longer than the message but for rewritten numbers.
        QString text;
        text.reserve(message.size());
        writeCanonical(text, frame.data_);
        frame.signedData_ = std::move(text);
    }
    return frame;
}

QString Frame::signingText() const {
    return f_ + u'|' + QString::number(s_) + u'|' + y_ + u'|' + r_.value_or(QString()) + u'|' +
           (signedData_ ? *signedData_ : canonicalJson(data_));
}

Frame Frame::signedWith(const QByteArray& key) const {
    Frame copy = *this;
    copy.g_ = hexOf(hmacSha256(key, signingText()));
    return copy;
}

bool Frame::verify(const QByteArray& key) const {
    if (g_.isEmpty()) return false;
    const QString expected = hexOf(hmacSha256(key, signingText()));
    return constantTimeEquals(g_, expected);
}

}  // namespace quillarene
