#include "base/wire_document.h"

#include <QJsonArray>
#include <QJsonObject>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "base/key_order.h"

namespace quillarene {

namespace {
constexpr int kMaxDepth = 256;
}

class WireDocumentParser {
public:
    WireDocumentParser(WireDocument& doc) : doc_(doc), text_(doc.text_) {}

    bool run() {
        // Every value but the first takes at least two characters with its separator, so this
        // many rows always suffice: the tables never move while growing, and the part reserved
        // past what the text uses is never touched, so it costs no memory.
        const size_t most = size_t(text_.size() / 2 + 1);
        doc_.nodes_.reserve(most);
        doc_.members_.reserve(most);
        skipSpace();
        doc_.nodes_.emplace_back();
        if (!value(WireDocument::kRoot, 0)) return false;
        skipSpace();
        return pos_ == text_.size();
    }

private:
    using Kind = WireJson::Kind;
    using Index = WireDocument::Index;
    using Span = WireDocument::Span;

    WireDocument& doc_;
    QStringView text_;
    qsizetype pos_ = 0;
    // Members of the lists still open, innermost last; a list moves its own to the document's
    // table when it closes, so each list's members end up side by side.
    std::vector<WireDocument::Member> open_;

    bool atEnd() const { return pos_ >= text_.size(); }
    char16_t peek() const { return atEnd() ? u'\0' : text_[pos_].unicode(); }

    void skipSpace() {
        while (!atEnd()) {
            const char16_t c = peek();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') break;
            ++pos_;
        }
    }

    bool literal(QStringView word) {
        if (text_.sliced(pos_).startsWith(word)) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    WireDocument::Node& node(Index at) { return doc_.nodes_[at]; }

    bool value(Index at, int depth) {
        if (depth > kMaxDepth || atEnd()) return false;
        switch (peek()) {
            case u'{':
                return list(at, depth, true);
            case u'[':
                return list(at, depth, false);
            case u'"': {
                Span s{};
                if (!string(s)) return false;
                node(at).kind = quint8(Kind::string);
                node(at).text = s;
                return true;
            }
            case u't':
                node(at).kind = quint8(Kind::boolean);
                node(at).boolean = true;
                return literal(u"true");
            case u'f':
                node(at).kind = quint8(Kind::boolean);
                return literal(u"false");
            case u'n':
                return literal(u"null");
            default:
                return number(at);
        }
    }

    bool list(Index at, int depth, bool isObject) {
        node(at).kind = quint8(isObject ? Kind::object : Kind::array);
        const char16_t close = isObject ? u'}' : u']';
        const size_t start = open_.size();
        const qsizetype opened = pos_++;
        skipSpace();
        if (peek() == close) {
            ++pos_;
            return closeList(at, start, opened);
        }
        for (;;) {
            skipSpace();
            WireDocument::Member m{};
            if (isObject) {
                if (peek() != u'"' || !string(m.key)) return false;
                skipSpace();
                if (peek() != u':') return false;
                ++pos_;
                skipSpace();
            }
            m.value = Index(doc_.nodes_.size());
            doc_.nodes_.emplace_back();
            if (!value(m.value, depth + 1)) return false;
            open_.push_back(m);
            skipSpace();
            if (peek() == u',') {
                ++pos_;
                continue;
            }
            if (peek() == close) {
                ++pos_;
                return closeList(at, start, opened);
            }
            return false;
        }
    }

    bool closeList(Index at, size_t start, qsizetype opened) {
        node(at).first = quint32(doc_.members_.size());
        node(at).extent = quint32(pos_ - opened);
        node(at).size = quint32(open_.size() - start);
        doc_.members_.insert(doc_.members_.end(), open_.begin() + qsizetype(start), open_.end());
        open_.resize(start);
        return true;
    }

    static int hexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    bool string(Span& out) {
        ++pos_;  // opening quote
        // Most texts hold no escape: they stay a view of the message.
        const qsizetype start = pos_;
        while (!atEnd()) {
            const char16_t c = text_[pos_].unicode();
            if (c == u'"') {
                out = {quint32(start), quint32(pos_ - start)};
                ++pos_;
                return true;
            }
            if (c == u'\\' || c < 0x20) break;
            ++pos_;
        }
        QString& side = doc_.side_;
        const qsizetype sideStart = side.size();
        side += text_.sliced(start, pos_ - start);
        for (;;) {
            if (atEnd()) return false;
            const char16_t c = text_[pos_++].unicode();
            if (c == u'"') break;
            if (c < 0x20) return false;
            if (c != u'\\') {
                side.append(QChar(c));
                continue;
            }
            if (atEnd()) return false;
            const char16_t e = text_[pos_++].unicode();
            switch (e) {
                case u'"':
                case u'\\':
                case u'/':
                    side.append(QChar(e));
                    break;
                case u'b':
                    side.append(QChar(u'\b'));
                    break;
                case u'f':
                    side.append(QChar(u'\f'));
                    break;
                case u'n':
                    side.append(QChar(u'\n'));
                    break;
                case u'r':
                    side.append(QChar(u'\r'));
                    break;
                case u't':
                    side.append(QChar(u'\t'));
                    break;
                case u'u': {
                    if (pos_ + 4 > text_.size()) return false;
                    int unit = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int d = hexDigit(text_[pos_++].unicode());
                        if (d < 0) return false;
                        unit = unit * 16 + d;
                    }
                    // Lone surrogates are kept as they are: the canonical text writes them back.
                    side.append(QChar(char16_t(unit)));
                    break;
                }
                default:
                    return false;
            }
        }
        // An escape is never shorter written out than read, so the side buffer stays within
        // the text's length and its offsets fit.
        out = {quint32(sideStart), quint32(side.size() - sideStart) | WireDocument::kInSide};
        return true;
    }

    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    bool number(Index at) {
        const qsizetype start = pos_;
        bool integral = true;
        if (peek() == u'-') ++pos_;
        if (peek() == u'0') {
            ++pos_;
        } else if (isDigit(peek())) {
            while (isDigit(peek())) ++pos_;
        } else {
            return false;
        }
        if (peek() == u'.') {
            integral = false;
            ++pos_;
            if (!isDigit(peek())) return false;
            while (isDigit(peek())) ++pos_;
        }
        if (peek() == u'e' || peek() == u'E') {
            integral = false;
            ++pos_;
            if (peek() == u'+' || peek() == u'-') ++pos_;
            if (!isDigit(peek())) return false;
            while (isDigit(peek())) ++pos_;
        }
        // The scan above let only ASCII through.
        const QStringView written = text_.sliced(start, pos_ - start);
        char small[64];
        std::string large;
        char* first = small;
        if (written.size() >= qsizetype(sizeof small)) {
            large.resize(size_t(written.size()));
            first = large.data();
        }
        for (qsizetype i = 0; i < written.size(); ++i) first[i] = char(written[i].unicode());
        const char* last = first + written.size();
        if (integral) {
            qint64 n = 0;
            const auto r = std::from_chars(first, last, n);
            if (r.ec == std::errc() && r.ptr == last) {
                node(at).kind = quint8(Kind::integer);
                node(at).integer = n;
                return true;
            }
            // Too large for 64 bits: read as a double, as the hub's JSON reader does.
        }
        double d = 0;
        const auto r = std::from_chars(first, last, d);
        if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d)) return false;
        node(at).kind = quint8(Kind::number);
        node(at).number = d;
        return true;
    }
};

std::optional<WireDocument> WireDocument::parse(QString text) {
    if (text.size() >= qsizetype(kInSide)) return std::nullopt;
    WireDocument doc;
    doc.text_ = std::move(text);
    if (!WireDocumentParser(doc).run()) return std::nullopt;
    return doc;
}

std::optional<WireDocument::Index> WireDocument::member(Index object, QStringView key) const {
    if (kind(object) != WireJson::Kind::object) return std::nullopt;
    for (quint32 i = size(object); i-- > 0;)
        if (this->key(object, i) == key) return item(object, i);
    return std::nullopt;
}

std::vector<quint32> WireDocument::sortedMembers(Index object) const {
    std::vector<quint32> out;
    sortedMembers(object, out);
    return out;
}

void WireDocument::sortedMembers(Index object, std::vector<quint32>& out) const {
    const Member* members = members_.data() + nodes_[object].first;
    sortedKeyOrder(
        size(object), [&](quint32 i) { return view(members[i].key); }, out);
}

WireJson WireDocument::toWireJson(Index v) const {
    switch (kind(v)) {
        case WireJson::Kind::null:
            return WireJson();
        case WireJson::Kind::boolean:
            return WireJson::fromBool(boolean(v));
        case WireJson::Kind::integer:
            return WireJson::fromInteger(integer(v));
        case WireJson::Kind::number:
            return WireJson::fromNumber(number(v));
        case WireJson::Kind::string:
            return WireJson::fromString(string(v).toString());
        case WireJson::Kind::array:
        case WireJson::Kind::object: {
            WireJson out;
            out.kind = kind(v);
            const quint32 n = size(v);
            out.items.reserve(n);
            if (out.kind == WireJson::Kind::object) out.keys.reserve(n);
            for (quint32 i = 0; i < n; ++i) {
                if (out.kind == WireJson::Kind::object) out.keys.append(key(v, i).toString());
                out.items.push_back(toWireJson(item(v, i)));
            }
            return out;
        }
    }
    return WireJson();
}

QJsonValue WireDocument::toJsonValue(Index v) const {
    switch (kind(v)) {
        case WireJson::Kind::null:
            return QJsonValue(QJsonValue::Null);
        case WireJson::Kind::boolean:
            return QJsonValue(boolean(v));
        case WireJson::Kind::integer:
            return QJsonValue(integer(v));
        case WireJson::Kind::number:
            return QJsonValue(number(v));
        case WireJson::Kind::string:
            return QJsonValue(string(v).toString());
        case WireJson::Kind::array: {
            QJsonArray a;
            for (quint32 i = 0; i < size(v); ++i) a.append(toJsonValue(item(v, i)));
            return a;
        }
        case WireJson::Kind::object: {
            // Inserted in QJsonObject's own order, each insert lands at the end.
            QJsonObject o;
            for (quint32 i : sortedMembers(v)) o.insert(key(v, i), toJsonValue(item(v, i)));
            return o;
        }
    }
    return {};
}

}  // namespace quillarene
