/*
 * Turns frames into message text and back, and signs and checks them with HMAC-SHA-256. The
 * signature covers f, s, y and r, each followed by a bar, then d as canonical JSON: sorted keys,
 * no spaces, fixed number spelling. Frame::decode writes that text straight from the parsed
 * document and keeps it, while frames built from values compute it from data() on demand.
 * signedWith() has to come before encode(), which writes whatever g_ holds. The canonical writers
 * share the string and floating-point helpers, because a difference of one character between them
 * would break verification.
 */
#include "lan/frame.h"

#include <QJsonArray>
#include <QMessageAuthenticationCode>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "base/json_read.h"
#include "base/key_order.h"

namespace quillarene {

QString hexOf(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

// Accepts either letter case and outer whitespace, but refuses an odd digit count or a character
// that is not a hex digit. Empty text decodes to an empty array, not to nullopt, so callers that
// need bytes must check the size.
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
        // The first digit is the high half: "4f" gives 4 and 15, so (4 << 4) | 15 = 0x4f.
        out.append(static_cast<char>((hi << 4) | lo));
    }
    return out;
}

namespace {

// Surrogates stop the run only so that the caller can look at the next unit; a proper pair is
// still copied unescaped.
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
                    // A proper pair goes over as its two units. The extra step here and the common
                    // one after the switch together pass both halves.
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
    // The longest value, -9223372036854775808, takes 20 characters. to_chars adds no terminator,
    // so the length comes from the returned pointer.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out += QLatin1String(buf, r.ptr - buf);
}

// ECMAScript's number form into a small buffer: a message may hold hundreds of thousands.
void appendNumberText(QString& out, double value) {
    // NaN and infinity are handled first because to_chars gives them no exponent, and the layout
    // below depends on finding an 'e'. These words are not JSON; encode() refuses such values
    // through hasJsonForm.
    if (std::isnan(value)) {
        out += u"NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? u"-Infinity" : u"Infinity";
        return;
    }
    char text[64];
    char* at = text;
    // signbit, unlike a comparison with zero, also sees negative zero, which comes out as "-0.0".
    if (std::signbit(value)) {
        *at++ = '-';
        value = -value;
    }
    // Shortest round-trip digits d1.d2...dk e(n-1); ECMAScript lays them out by n.
    char sci[40];
    // 150.0 gives "1.5e+02": the digits are "15", k is 2, the exponent is 2 and n is 3, so the
    // decimal point belongs after the third digit. A double needs at most 17 shortest digits,
    // which fit in digits.
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* e = std::find(sci, r.ptr, 'e');
    char digits[24];
    int k = 0;
    for (const char* c = sci; c < e; ++c)
        if (*c != '.') digits[k++] = *c;
    int exponent = 0;
    // from_chars does not accept a leading plus, so it is stepped over; a minus is left for it to
    // read.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, exponent);
    const int n = exponent + 1;
    auto put = [&at](const char* from, int count) {
        std::memcpy(at, from, size_t(count));
        at += count;
    };
    // Whole values are padded with zeros and keep a ".0", which sets them apart from integers:
    // 150.0 becomes "150.0", while the integer 150 is written "150".
    if (k <= n && n <= 21) {
        put(digits, k);
        for (int i = k; i < n; ++i) *at++ = '0';
        put(".0", 2);
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 12.5 has digits "125" and n = 2, giving "12.5".
        put(digits, n);
        *at++ = '.';
        put(digits + n, k - n);
    } else if (-6 < n && n <= 0) {
        // Small fractions get -n zeros after the point: 0.00015 has digits "15" and n = -3, giving
        // "0.00015". The limit lets 0.000001 (n = -5) through, while 1e-7 (n = -6) takes the
        // exponent form.
        put("0.", 2);
        for (int i = 0; i < -n; ++i) *at++ = '0';
        put(digits, k);
    } else {
        *at++ = digits[0];
        if (k > 1) {
            *at++ = '.';
            put(digits + 1, k - 1);
        }
        *at++ = 'e';
        *at++ = (n - 1 >= 0) ? '+' : '-';
        // The exponent has no leading zeros, unlike to_chars' own scientific form: 1e21 is written
        // "1e+21" and 1e-7 is "1e-7".
        at = std::to_chars(at, text + sizeof text, std::abs(n - 1)).ptr;
    }
    out += QLatin1String(text, at - text);
}

}  // namespace

QString jsonStringLiteral(QStringView text) {
    QString out;
    out.reserve(text.size() + 2);
    appendStringLiteral(out, text);
    return out;
}

QString jsonNumberText(double value) {
    QString out;
    appendNumberText(out, value);
    return out;
}

namespace {

// Must produce the same characters as the WireJson overload and DocumentWriter for equal data, so
// a change of format has to be made in all three.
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
            if (isJsonInteger(v))
                out += QString::number(v.toVariant().toLongLong());
            else
                appendNumberText(out, v.toDouble());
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
            appendNumberText(out, v.number);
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
            // sortedMembers gives positions into keys and items, not the keys themselves, so the
            // same index fetches both halves of a member.
            for (quint32 i : v.sortedMembers()) {
                if (!first) out += u',';
                first = false;
                appendStringLiteral(out, v.keys[qsizetype(i)]);
                out += u':';
                writeCanonical(out, v.items[i]);
            }
            out += u'}';
            return;
        }
    }
}

// The same canonical text straight from a parsed message, with one key-order buffer per depth.
class DocumentWriter {
public:
    // Only references are kept, so both the output string and the document must outlive the
    // writer.
    DocumentWriter(QString& out, const WireDocument& doc) : out_(out), doc_(doc) {}

    // depth picks the key-order buffer. Siblings can reuse the buffer at their depth because one
    // is finished before the next starts, but a child must be given depth + 1, or it would
    // overwrite the order its parent is still walking.
    void write(WireDocument::Index v, size_t depth = 0) {
        switch (doc_.kind(v)) {
            case WireJson::Kind::null:
                out_ += u"null";
                return;
            case WireJson::Kind::boolean:
                out_ += doc_.boolean(v) ? u"true" : u"false";
                return;
            case WireJson::Kind::integer:
                appendInteger(out_, doc_.integer(v));
                return;
            case WireJson::Kind::number:
                appendNumberText(out_, doc_.number(v));
                return;
            case WireJson::Kind::string:
                appendStringLiteral(out_, doc_.string(v));
                return;
            case WireJson::Kind::array:
                out_ += u'[';
                for (quint32 i = 0; i < doc_.size(v); ++i) {
                    if (i) out_ += u',';
                    write(doc_.item(v, i), depth + 1);
                }
                out_ += u']';
                return;
            case WireJson::Kind::object: {
                std::vector<quint32>& order = orderAt(depth);
                // Fills order with member positions sorted by key. Only the last copy of a
                // repeated key is listed, which the two writers below rely on.
                doc_.sortedMembers(v, order);
                if (scattered(order))
                    writeScattered(v, order);
                else
                    writeInKeyOrder(v, order, depth);
                return;
            }
        }
    }

private:
    void writeInKeyOrder(WireDocument::Index v, const std::vector<quint32>& order, size_t depth) {
        out_ += u'{';
        for (size_t k = 0; k < order.size(); ++k) {
            if (k) out_ += u',';
            appendStringLiteral(out_, doc_.key(v, order[k]));
            out_ += u':';
            write(doc_.item(v, order[k]), depth + 1);
        }
        out_ += u'}';
    }

    // Whether key order jumps about the message more often than now and then.
    static bool scattered(const std::vector<quint32>& order) {
        // Small objects go the plain way, as the second pass would not pay off for so few keys.
        if (order.size() <= kFewKeys) return false;
        size_t jumps = 0;
        for (size_t k = 1; k < order.size(); ++k)
            jumps += std::abs(qint64(order[k]) - qint64(order[k - 1])) > 8;
        // A step of more than 8 positions counts as a jump, and more than one such step per eight
        // keys makes the order scattered. With 80 keys, 10 jumps still count as orderly and 11 do
        // not, provided 80 is above kFewKeys.
        return jumps > order.size() / 8;
    }

    // Members in scattered key order are read all over the message, and waiting on memory for
    // each one's row, key, value and nested lists in turn costs most of the time. So each member
    // that counts is first written in the order the message holds it, then the pieces are joined
    // in key order: one place to fetch per member, asked for ahead of use.
    void writeScattered(WireDocument::Index v, const std::vector<quint32>& order) {
        // Member i's piece runs from ends[i] to ends[i + 1]; one left out is empty.
        const quint32 n = doc_.size(v);
        // Each slot has two uses: before its member is reached, -1 means skip and 0 means write;
        // afterwards it holds the end of that member's piece. For {"b":1,"a":2,"b":3} the order is
        // 1, 2 and ends goes from -1, -1, 0, 0 to 0, 0, 5, 10. The first b is an empty piece, and
        // the join copies 5 to 10 only after 0 to 5.
        std::vector<qsizetype> ends(size_t(n) + 1, -1);
        for (quint32 i : order) ends[i + 1] = 0;  // kept: a key's last copy
        QString text;
        // Written out the members are about as long as they were read; growing by doubling
        // would copy them again and again into fresh memory.
        text.reserve(qsizetype(doc_.extent(v)) + 64);
        // A separate writer brings its own depth buffers, starting again at depth 0. Using this
        // one at that depth could overwrite order, which the join below still needs. It is shared
        // by all the members, so its buffers are reused.
        DocumentWriter inner(text, doc_);
        ends[0] = 0;
        for (quint32 i = 0; i < n; ++i) {
            // The mark has to be tested before the slot is overwritten with the end position.
            // Skipped members also store an end, since the next piece starts there.
            if (ends[i + 1] == 0) {
                appendStringLiteral(text, doc_.key(v, i));
                text += u':';
                inner.write(doc_.item(v, i));
            }
            ends[i + 1] = text.size();
        }
        // Taken only after the last append, because growing text could move its buffer and leave
        // this pointer dangling.
        const QChar* base = text.constData();
        constexpr size_t kAhead = 16;
        auto ask = [&](size_t k) { __builtin_prefetch(base + ends[order[k]]); };
        // Requests the first 16 pieces; after that the loop asks for one new piece per step,
        // staying 16 ahead. Prefetching is only a hint and does not affect the output.
        for (size_t k = 0; k < std::min(order.size(), kAhead); ++k) ask(k);
        out_ += u'{';
        for (size_t k = 0; k < order.size(); ++k) {
            if (k + kAhead < order.size()) ask(k + kAhead);
            if (k) out_ += u',';
            const quint32 i = order[k];
            out_ += QStringView(base + ends[i], ends[i + 1] - ends[i]);
        }
        out_ += u'}';
    }

    std::vector<quint32>& orderAt(size_t depth) {
        // Resizing may happen while callers higher up hold references to shallower buffers, so the
        // container must keep its elements in place, which a vector would not.
        if (orders_.size() <= depth) orders_.resize(depth + 1);
        return orders_[depth];
    }

    QString& out_;
    const WireDocument& doc_;
    std::deque<std::vector<quint32>> orders_;  // grows at its end only: references hold
};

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
            // Only scalars get here, so numbers and strings are sent in exactly the spelling that
            // was signed.
            writeCanonical(out, v);
            return;
    }
}

// Searches nested values too, so a single NaN or infinity deep inside makes the whole tree
// unsendable. Scalars other than numbers have no items and pass.
bool hasJsonForm(const WireJson& v) {
    if (v.kind == WireJson::Kind::number) return std::isfinite(v.number);
    return std::all_of(v.items.begin(), v.items.end(),
                       [](const WireJson& x) { return hasJsonForm(x); });
}

// Missing, null or text; anything else refuses the frame.
bool readOptionalText(const WireDocument& doc, QStringView key, std::optional<QString>& out) {
    const std::optional<WireDocument::Index> v = doc.member(WireDocument::kRoot, key);
    if (!v || doc.kind(*v) == WireJson::Kind::null) {
        out.reset();
        return true;
    }
    if (doc.kind(*v) != WireJson::Kind::string) return false;
    out = doc.string(*v).toString();
    return true;
}

// Each field is followed by a bar, and a missing r leaves its place empty: f "a", s 7 and y "ping"
// without r give "a|7|ping||", with the canonical d coming next.
QString signingPrefix(const QString& f, qint64 s, const QString& y,
                      const std::optional<QString>& r) {
    return f + u'|' + QString::number(s) + u'|' + y + u'|' + r.value_or(QString()) + u'|';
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
    // OpenSSL's SHA-256 uses the processor's hash instructions, several times faster than
    // Qt's own on a message of megabytes. UTF-8 goes over in pieces, so such a message needs no
    // second copy of itself; a piece never ends between the two halves of a surrogate pair, so
    // each unit converts as it would in one piece.
    constexpr qsizetype kPiece = 64 * 1024;
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = hmac ? EVP_MAC_CTX_new(hmac) : nullptr;
    // OSSL_PARAM_construct_utf8_string takes a non-const pointer, hence the local array; the size
    // 0 makes it measure the string itself. The array must live until EVP_MAC_init has read
    // params.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                                 OSSL_PARAM_construct_end()};
    bool ok = ctx && EVP_MAC_init(ctx, reinterpret_cast<const unsigned char*>(key.constData()),
                                  size_t(key.size()), params);
    // Empty text skips the loop and still yields a valid HMAC. The loop ends at the first failed
    // update, and ok then also keeps EVP_MAC_final from running.
    for (qsizetype at = 0; ok && at < text.size();) {
        qsizetype n = std::min(kPiece, text.size() - at);
        // Only a full piece with text after it can be shortened, so n stays positive and the loop
        // always advances. The high half left out begins the next piece.
        if (at + n < text.size() && text[at + n - 1].isHighSurrogate()) --n;
        const QByteArray piece = QStringView(text).sliced(at, n).toUtf8();
        ok = EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(piece.constData()),
                            size_t(piece.size()));
        at += n;
    }
    QByteArray out(32, Qt::Uninitialized);
    size_t length = 0;
    ok = ok &&
         EVP_MAC_final(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                       size_t(out.size())) &&
         length == 32;
    // Both calls accept null, so this single exit also covers a failed fetch or context.
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(hmac);
    // Without a working libcrypto no signature can be made or checked; Qt's code still can.
    if (!ok)
        return QMessageAuthenticationCode::hash(text.toUtf8(), key, QCryptographicHash::Sha256);
    return out;
}

// Differences are gathered with OR and tested only at the end, so the time taken does not show
// where the first mismatch lies. Only a difference in length returns early.
bool constantTimeEquals(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= char16_t(a[i].unicode() ^ b[i].unicode());
    return diff == 0;
}

// The result is the raw 32-byte digest, not hex, and can serve directly as the key for
// signedWith() and verify(). Both sides must use the same challenge and agentId, character for
// character.
QByteArray sessionKey(const QByteArray& secret, const QString& challenge, const QString& agentId) {
    return hmacSha256(secret, QStringLiteral("sess|") + challenge + u'|' + agentId);
}

// Members are initialised in the order the class declares them, not in the order of this list.
// data_ must therefore be declared before d_, since it reads d before d is moved away.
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

// Anything but an object is replaced by an empty object, so data() keeps its object form. d_ stays
// unset and is built at the first call of d().
Frame::Frame(QString f, qint64 s, QString y, std::optional<QString> r, WireJson d,
             std::optional<QString> a, QString g)
    : f_(std::move(f)),
      s_(s),
      y_(std::move(y)),
      r_(std::move(r)),
      data_(d.kind == WireJson::Kind::object ? std::move(d) : WireJson::object()),
      a_(std::move(a)),
      g_(std::move(g)) {}

// Gives nullopt if d contains a number that JSON cannot express. An absent a or r is left out
// rather than written as null, while g is always written, even when empty.
std::optional<QString> Frame::encode() const {
    const WireJson& data = this->data();
    if (!hasJsonForm(data)) return std::nullopt;
    // Written by hand so the hub reads back exactly the numbers that were signed.
    QString out = QStringLiteral("{");
    if (a_) out += QStringLiteral("\"a\":") + jsonStringLiteral(*a_) + u',';
    out += QStringLiteral("\"f\":") + jsonStringLiteral(f_);
    out += QStringLiteral(",\"s\":") + QString::number(s_);
    out += QStringLiteral(",\"y\":") + jsonStringLiteral(y_);
    if (r_) out += QStringLiteral(",\"r\":") + jsonStringLiteral(*r_);
    out += QStringLiteral(",\"d\":");
    writeInOrder(out, data);
    out += QStringLiteral(",\"g\":") + jsonStringLiteral(g_);
    out += u'}';
    return out;
}

// Checks form only; the signature is left to verify(), which callers must run themselves. f, s and
// y are required with the right kinds, r, a and g may be missing or null, and a d that is missing
// or not an object does not refuse the frame.
std::optional<Frame> Frame::decode(const QString& message) {
    std::optional<WireDocument> doc = WireDocument::parse(message);
    if (!doc || doc->kind(WireDocument::kRoot) != WireJson::Kind::object) return std::nullopt;
    auto member = [&doc](QStringView key,
                         WireJson::Kind kind) -> std::optional<WireDocument::Index> {
        const auto v = doc->member(WireDocument::kRoot, key);
        if (!v || doc->kind(*v) != kind) return std::nullopt;
        return v;
    };

    const auto f = member(u"f", WireJson::Kind::string);
    if (!f || (doc->string(*f) != u"a" && doc->string(*f) != u"h")) return std::nullopt;
    const auto s = member(u"s", WireJson::Kind::integer);
    if (!s) return std::nullopt;
    const auto y = member(u"y", WireJson::Kind::string);
    if (!y) return std::nullopt;

    Frame frame;
    frame.f_ = doc->string(*f).toString();
    frame.s_ = doc->integer(*s);
    frame.y_ = doc->string(*y).toString();
    std::optional<QString> g;
    if (!readOptionalText(*doc, u"r", frame.r_) || !readOptionalText(*doc, u"a", frame.a_) ||
        !readOptionalText(*doc, u"g", g))
        return std::nullopt;
    frame.g_ = g.value_or(QString());

    // f_, s_, y_ and r_ must already be set, as the prefix is made from them. The text has to be
    // written before the document is moved into doc_; the index *d remains usable afterwards
    // because it names a place in the document, not an address.
    if (const auto d = member(u"d", WireJson::Kind::object)) {
        // The canonical text is never longer than the message but for rewritten numbers.
        QString text = signingPrefix(frame.f_, frame.s_, frame.y_, frame.r_);
        text.reserve(text.size() + message.size());
        DocumentWriter(text, *doc).write(*d);
        frame.signingText_ = std::move(text);
        // The tree and Qt's view are made from the message only when asked for.
        frame.doc_ = std::make_shared<const WireDocument>(std::move(*doc));
        frame.dAt_ = *d;
        frame.data_.reset();
    }
    return frame;
}

// Converts on first use and keeps the result, so the returned reference lasts as long as the frame
// is neither destroyed nor assigned to. This const method writes a member, so threads sharing one
// frame need their own locking.
const QJsonObject& Frame::d() const {
    if (!d_) {
        d_ = doc_ ? doc_->toJsonValue(dAt_).toObject() : data().toJsonValue().toObject();
    }
    return *d_;
}

const WireJson& Frame::data() const {
    if (!data_) data_ = doc_ ? doc_->toWireJson(dAt_) : WireJson::object();
    return *data_;
}

QString Frame::signingText() const {
    // The kept text reflects the fields as decoded, so code that changes f_, s_, y_, r_ or the
    // data afterwards must also clear signingText_.
    if (signingText_) return *signingText_;
    return signingPrefix(f_, s_, y_, r_) + canonicalJson(data());
}

Frame Frame::signedWith(const QByteArray& key) const {
    // g_ is not part of the signing text, so replacing it leaves a kept text valid in the copy.
    // The original frame is unchanged.
    Frame copy = *this;
    copy.g_ = hexOf(hmacSha256(key, signingText()));
    return copy;
}

bool Frame::verify(const QByteArray& key) const {
    // An unsigned frame fails before any hashing is done. The expected value is lower-case hex, so
    // the same digest in upper case does not match.
    if (g_.isEmpty()) return false;
    const QString expected = hexOf(hmacSha256(key, signingText()));
    return constantTimeEquals(g_, expected);
}

}  // namespace quillarene
