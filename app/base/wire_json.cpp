#include "base/wire_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace quillarene {
namespace {

constexpr int kMaxDepth = 256;

// The number of members of every object and array, in the order they open. One quick pass lets
// the parser size each list once: growing a list of a few hundred thousand values by doubling
// copies it again and again into fresh memory. Only members whose value begins are counted, so
// a text that is not JSON reserves no more than reading it would use.
std::vector<quint32> countMembers(QStringView text) {
    std::vector<quint32> counts;
    std::vector<size_t> open;
    bool expect = false;  // the next value starts a member of the innermost list
    auto begin = [&] {
        if (expect && !open.empty()) ++counts[open.back()];
        expect = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
            case u' ':
            case u'\t':
            case u'\n':
            case u'\r':
                break;
            case u'"':
                begin();
                for (++i; i < text.size() && text[i] != u'"'; ++i)
                    if (text[i] == u'\\') ++i;
                break;
            case u'{':
            case u'[':
                begin();
                open.push_back(counts.size());
                counts.push_back(0);
                expect = true;
                break;
            case u'}':
            case u']':
                if (!open.empty()) open.pop_back();
                expect = false;
                break;
            case u',':
                expect = true;
                break;
            case u':':
                expect = false;
                break;
            default:
                begin();
                break;
        }
    }
    return counts;
}

class Parser {
public:
    explicit Parser(QStringView text) : text_(text), counts_(countMembers(text)) {}

    std::optional<WireJson> run() {
        WireJson v;
        skipSpace();
        if (!value(v, 0)) return std::nullopt;
        skipSpace();
        if (pos_ != text_.size()) return std::nullopt;
        return v;
    }

private:
    QStringView text_;
    qsizetype pos_ = 0;
    std::vector<quint32> counts_;
    size_t nextCount_ = 0;

    // Sizes the next list to open from the count taken before.
    void reserveMembers(WireJson& out) {
        if (nextCount_ >= counts_.size()) return;
        const quint32 n = counts_[nextCount_++];
        out.items.reserve(n);
        if (out.kind == WireJson::Kind::object) out.keys.reserve(n);
    }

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

    bool value(WireJson& out, int depth) {
        if (depth > kMaxDepth || atEnd()) return false;
        const char16_t c = peek();
        switch (c) {
            case u'{':
                return object(out, depth);
            case u'[':
                return array(out, depth);
            case u'"':
                out.kind = WireJson::Kind::string;
                return string(out.string);
            case u't':
                out.kind = WireJson::Kind::boolean;
                out.boolean = true;
                return literal(u"true");
            case u'f':
                out.kind = WireJson::Kind::boolean;
                out.boolean = false;
                return literal(u"false");
            case u'n':
                out.kind = WireJson::Kind::null;
                return literal(u"null");
            default:
                return number(out);
        }
    }

    bool object(WireJson& out, int depth) {
        out.kind = WireJson::Kind::object;
        reserveMembers(out);
        ++pos_;  // {
        skipSpace();
        if (peek() == u'}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (peek() != u'"') return false;
            QString key;
            if (!string(key)) return false;
            skipSpace();
            if (peek() != u':') return false;
            ++pos_;
            skipSpace();
            WireJson item;
            if (!value(item, depth + 1)) return false;
            out.keys.append(std::move(key));
            out.items.push_back(std::move(item));
            skipSpace();
            if (peek() == u',') {
                ++pos_;
                continue;
            }
            if (peek() == u'}') {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    bool array(WireJson& out, int depth) {
        out.kind = WireJson::Kind::array;
        reserveMembers(out);
        ++pos_;  // [
        skipSpace();
        if (peek() == u']') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            WireJson item;
            if (!value(item, depth + 1)) return false;
            out.items.push_back(std::move(item));
            skipSpace();
            if (peek() == u',') {
                ++pos_;
                continue;
            }
            if (peek() == u']') {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    static int hexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    bool string(QString& out) {
        ++pos_;  // opening quote
        // Most texts hold no escape: take them in one piece.
        const qsizetype start = pos_;
        while (!atEnd()) {
            const char16_t c = text_[pos_].unicode();
            if (c == u'"') {
                out = text_.sliced(start, pos_ - start).toString();
                ++pos_;
                return true;
            }
            if (c == u'\\' || c < 0x20) break;
            ++pos_;
        }
        out = text_.sliced(start, pos_ - start).toString();
        for (;;) {
            if (atEnd()) return false;
            const char16_t c = text_[pos_++].unicode();
            if (c == u'"') return true;
            if (c < 0x20) return false;
            if (c != u'\\') {
                out.append(QChar(c));
                continue;
            }
            if (atEnd()) return false;
            const char16_t e = text_[pos_++].unicode();
            switch (e) {
                case u'"':
                case u'\\':
                case u'/':
                    out.append(QChar(e));
                    break;
                case u'b':
                    out.append(QChar(u'\b'));
                    break;
                case u'f':
                    out.append(QChar(u'\f'));
                    break;
                case u'n':
                    out.append(QChar(u'\n'));
                    break;
                case u'r':
                    out.append(QChar(u'\r'));
                    break;
                case u't':
                    out.append(QChar(u'\t'));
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
                    out.append(QChar(char16_t(unit)));
                    break;
                }
                default:
                    return false;
            }
        }
    }

    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    bool number(WireJson& out) {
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
                out.kind = WireJson::Kind::integer;
                out.integer = n;
                return true;
            }
            // Too large for 64 bits: read as a double, as the hub's JSON reader does.
        }
        double d = 0;
        const auto r = std::from_chars(first, last, d);
        if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d)) return false;
        out.kind = WireJson::Kind::number;
        out.number = d;
        return true;
    }
};

}  // namespace

std::optional<WireJson> WireJson::parse(QStringView text) { return Parser(text).run(); }

WireJson WireJson::fromInteger(qint64 value) {
    WireJson v;
    v.kind = Kind::integer;
    v.integer = value;
    return v;
}

WireJson WireJson::fromNumber(double value) {
    WireJson v;
    v.kind = Kind::number;
    v.number = value;
    return v;
}

WireJson WireJson::fromBool(bool value) {
    WireJson v;
    v.kind = Kind::boolean;
    v.boolean = value;
    return v;
}

WireJson WireJson::fromString(QString value) {
    WireJson v;
    v.kind = Kind::string;
    v.string = std::move(value);
    return v;
}

WireJson WireJson::object() {
    WireJson v;
    v.kind = Kind::object;
    return v;
}

WireJson WireJson::fromJsonValue(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return fromBool(value.toBool());
        case QJsonValue::Double:
            if (value.toVariant().typeId() == QMetaType::LongLong)
                return fromInteger(value.toInteger());
            return fromNumber(value.toDouble());
        case QJsonValue::String:
            return fromString(value.toString());
        case QJsonValue::Array: {
            WireJson v;
            v.kind = Kind::array;
            const QJsonArray a = value.toArray();
            v.items.reserve(size_t(a.size()));
            for (const QJsonValue& item : a) v.items.push_back(fromJsonValue(item));
            return v;
        }
        case QJsonValue::Object: {
            // Keys are unique here, so they are appended without a look-up.
            WireJson v = object();
            const QJsonObject o = value.toObject();
            v.items.reserve(size_t(o.size()));
            for (auto it = o.begin(); it != o.end(); ++it) {
                v.keys.append(it.key());
                v.items.push_back(fromJsonValue(it.value()));
            }
            return v;
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return WireJson();
}

WireJson& WireJson::add(const QString& key, WireJson value) {
    if (kind != Kind::object) *this = object();
    const qsizetype at = keys.indexOf(key);
    if (at >= 0) {
        items[size_t(at)] = std::move(value);
    } else {
        keys.append(key);
        items.push_back(std::move(value));
    }
    return *this;
}

namespace {

// Three UTF-16 code units of a key from position from, each as its value plus one in 21 bits,
// 0 past the key's end: comparing the numbers compares the keys' units in order, and two keys
// with equal numbers either both go on past the window or are equal up to their ends.
quint64 packedUnits(QStringView key, qsizetype from) {
    quint64 v = 0;
    for (qsizetype i = from; i < from + 3; ++i)
        v = (v << 21) | (i < key.size() ? quint64(key[i].unicode()) + 1 : 0u);
    return v;
}

}  // namespace

std::vector<qsizetype> WireJson::sortedMembers() const {
    // A radix sort by six code units at a time: each pass sorts small records held next to
    // each other, and only keys that agree on all six units so far go on to the next six, so no
    // comparison reads a key's text elsewhere in memory and a long shared prefix costs no more
    // than its length. Copies of one key end up in the order they were written.
    struct Entry {
        quint64 head;
        quint64 next;
        qsizetype index;
    };
    std::vector<Entry> entries(size_t(keys.size()));
    for (qsizetype i = 0; i < keys.size(); ++i) entries[size_t(i)].index = i;
    struct Range {
        size_t begin, end;
        qsizetype offset;
    };
    std::vector<Range> pending{{0, entries.size(), 0}};
    while (!pending.empty()) {
        const Range r = pending.back();
        pending.pop_back();
        for (size_t i = r.begin; i < r.end; ++i) {
            const QString& key = keys[entries[i].index];
            entries[i].head = packedUnits(key, r.offset);
            entries[i].next = packedUnits(key, r.offset + 3);
        }
        std::sort(entries.begin() + r.begin, entries.begin() + r.end,
                  [](const Entry& a, const Entry& b) {
                      if (a.head != b.head) return a.head < b.head;
                      if (a.next != b.next) return a.next < b.next;
                      return a.index < b.index;
                  });
        for (size_t i = r.begin; i < r.end;) {
            size_t j = i + 1;
            while (j < r.end && entries[j].head == entries[i].head &&
                   entries[j].next == entries[i].next)
                ++j;
            // Keys that agree so far, some going on past the window: sort them by what follows
            // (one that ends here then comes first).
            bool goesOn = false;
            for (size_t k = i; k < j && j - i > 1 && !goesOn; ++k)
                goesOn = keys[entries[k].index].size() > r.offset + 6;
            if (goesOn) pending.push_back({i, j, r.offset + 6});
            i = j;
        }
    }
    std::vector<qsizetype> out;
    out.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const qsizetype at = entries[i].index;
        // Of the copies of a key only the last one written counts.
        if (i + 1 < entries.size() && keys[at] == keys[entries[i + 1].index]) continue;
        out.push_back(at);
    }
    return out;
}

const WireJson* WireJson::member(const QString& key) const {
    if (kind != Kind::object) return nullptr;
    for (qsizetype i = keys.size() - 1; i >= 0; --i)
        if (keys[i] == key) return &items[size_t(i)];
    return nullptr;
}

QJsonValue WireJson::toJsonValue() const {
    switch (kind) {
        case Kind::null:
            return QJsonValue(QJsonValue::Null);
        case Kind::boolean:
            return QJsonValue(boolean);
        case Kind::integer:
            return QJsonValue(integer);
        case Kind::number:
            return QJsonValue(number);
        case Kind::string:
            return QJsonValue(string);
        case Kind::array: {
            QJsonArray a;
            for (const WireJson& item : items) a.append(item.toJsonValue());
            return a;
        }
        case Kind::object: {
            // Inserted in QJsonObject's own order, each insert lands at the end.
            QJsonObject o;
            for (qsizetype i : sortedMembers()) o.insert(keys[i], items[size_t(i)].toJsonValue());
            return o;
        }
    }
    return {};
}

}  // namespace quillarene
