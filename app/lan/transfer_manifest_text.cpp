// TransferManifest read straight from its JSON text, as the text arrives: a source may send
// hundreds of MiB that a document reader would build whole before the manifest's rules are
// looked at.
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <vector>

#include "lan/game_transfer.h"
#include "lan/transfer_limits.h"

namespace quillarene {
namespace {

// As deep as Qt's own reader goes.
constexpr int kMaxDepth = 1024;
// An honest number has at most 20 characters; a longer one is refused, not held.
constexpr size_t kMaxNumberChars = 1024;
// Longer than the longest member name the manifest knows ("acfName").
constexpr qsizetype kKeyUnits = 8;
constexpr qsizetype kAcfNameUnits = 64;
// Kept one past each limit, so that a longer text still breaks its rule.
constexpr qsizetype kPathUnits = kMaxTransferPath + 1;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

int hexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class TextReader {
public:
    explicit TextReader(const std::function<QByteArrayView()>& next) : next_(next) {}

    std::optional<TransferManifest> read() {
        if (!document()) return std::nullopt;
        if (!filesRead_) return std::nullopt;
        return TransferManifest::fromMembers(members_, std::move(files_));
    }

private:
    // ---- input ----------------------------------------------------------------------------

    bool fill() {
        while (!ended_) {
            const QByteArrayView piece = next_();
            if (piece.isEmpty()) {
                ended_ = true;
                break;
            }
            p_ = piece.data();
            end_ = p_ + piece.size();
            return true;
        }
        return false;
    }
    int peek() {
        if (p_ == end_ && !fill()) return -1;
        return uchar(*p_);
    }
    int get() {
        if (p_ == end_ && !fill()) return -1;
        return uchar(*p_++);
    }
    bool take(char c) {
        if (peek() != uchar(c)) return false;
        ++p_;
        return true;
    }
    void skipSpace() {
        for (;;) {
            while (p_ != end_ && isSpace(*p_)) ++p_;
            if (p_ != end_ || !fill()) return;
        }
    }

    // ---- scalars --------------------------------------------------------------------------

    // The rest of a string after its opening quote. Its first keep code units are kept in
    // text_; units_ counts them all.
    bool string(qsizetype keep) {
        text_.clear();
        units_ = 0;
        for (;;) {
            if (p_ == end_ && !fill()) return false;
            // A run of plain ASCII: nearly all of every path.
            const char* run = p_;
            while (p_ != end_) {
                const uchar c = uchar(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p_;
            }
            if (p_ != run) {
                const qsizetype n = p_ - run;
                const qsizetype room = std::clamp<qsizetype>(keep - units_, 0, n);
                text_.insert(text_.end(), run, run + room);
                units_ += n;
                continue;
            }
            const int c = get();
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c == '\\') {
                if (!escape(keep)) return false;
                continue;
            }
            char32_t point = 0;
            if (!utf8(c, point)) return false;
            if (point >= 0x10000) {
                put(char16_t(0xD7C0 + (point >> 10)), keep);
                put(char16_t(0xDC00 | (point & 0x3FF)), keep);
            } else {
                put(char16_t(point), keep);
            }
        }
    }

    void put(char16_t unit, qsizetype keep) {
        if (units_++ < keep) text_.push_back(unit);
    }

    bool escape(qsizetype keep) {
        const int c = get();
        switch (c) {
            case '"':
            case '\\':
            case '/':
                put(char16_t(c), keep);
                return true;
            case 'b':
                put(u'\b', keep);
                return true;
            case 'f':
                put(u'\f', keep);
                return true;
            case 'n':
                put(u'\n', keep);
                return true;
            case 'r':
                put(u'\r', keep);
                return true;
            case 't':
                put(u'\t', keep);
                return true;
            case 'u': {
                // One UTF-16 code unit, a lone surrogate too, as the document reader keeps it.
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigit(get());
                    if (digit < 0) return false;
                    unit = char16_t(unit << 4 | digit);
                }
                put(unit, keep);
                return true;
            }
            default:
                return false;
        }
    }

    // One UTF-8 sequence after its first byte: strict, so no overlong forms, no surrogates and
    // nothing past U+10FFFF.
    bool utf8(int lead, char32_t& point) {
        int more = 0;
        int low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            point = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            point = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        for (int i = 0; i < more; ++i) {
            const int c = get();
            if (c < low || c > high) return false;
            low = 0x80;
            high = 0xBF;
            point = point << 6 | char32_t(c & 0x3F);
        }
        return true;
    }

    bool digitsWhile(bool (*accept)(int)) {
        bool any = false;
        for (int c = peek(); c >= 0 && accept(c); c = peek()) {
            if (digits_.size() == kMaxNumberChars) return false;
            digits_.push_back(char(c));
            ++p_;
            any = true;
        }
        return any;
    }

    // A number; its value goes to number_ when keep is set. A number the document reader
    // cannot hold as a finite double is refused like there, kept or not.
    bool number(bool keep) {
        static const auto isDigit = [](int c) { return c >= '0' && c <= '9'; };
        digits_.clear();
        if (take('-')) digits_.push_back('-');
        if (peek() == '0') {
            digits_.push_back('0');
            ++p_;
        } else if (!digitsWhile(isDigit)) {
            return false;
        }
        bool integer = true;
        if (take('.')) {
            integer = false;
            digits_.push_back('.');
            if (!digitsWhile(isDigit)) return false;
        }
        const int e = peek();
        if (e == 'e' || e == 'E') {
            integer = false;
            digits_.push_back('e');
            ++p_;
            const int sign = peek();
            if (sign == '+' || sign == '-') {
                digits_.push_back(char(sign));
                ++p_;
            }
            if (!digitsWhile(isDigit)) return false;
        }
        const char* first = digits_.data();
        const char* last = first + digits_.size();
        if (integer) {
            // Up to 18 digits always fit 64 bits.
            if (!keep && digits_.size() <= 18) return true;
            qint64 value = 0;
            if (std::from_chars(first, last, value).ec == std::errc()) {
                if (keep) number_ = QJsonValue(value);
                return true;
            }
        }
        double value = 0;
        if (std::from_chars(first, last, value).ec != std::errc()) return false;
        if (keep) number_ = QJsonValue(value);
        return true;
    }

    bool literal(const char* word) {
        for (const char* w = word; *w; ++w)
            if (get() != uchar(*w)) return false;
        return true;
    }

    // ---- values ---------------------------------------------------------------------------

    // A member name after its opening quote, then the ":".
    bool key() {
        if (!string(kKeyUnits)) return false;
        skipSpace();
        return take(':');
    }
    bool keyIs(const char* word) const {
        const qsizetype n = qsizetype(std::char_traits<char>::length(word));
        if (units_ != n) return false;
        for (qsizetype i = 0; i < n; ++i)
            if (text_[size_t(i)] != char16_t(word[i])) return false;
        return true;
    }

    // Any value, checked and dropped. The containers it opens are counted on a list of their
    // own, so nesting costs no stack.
    bool skipValue() {
        open_.clear();
        for (;;) {
            skipSpace();
            const int c = get();
            switch (c) {
                case '"':
                    if (!string(0)) return false;
                    break;
                case '[':
                case '{': {
                    if (depth_ + int(open_.size()) + 1 > kMaxDepth) return false;
                    const char close = c == '[' ? ']' : '}';
                    skipSpace();
                    if (take(close)) break;
                    open_.push_back(close);
                    if (c == '{' && !(take('"') && key())) return false;
                    continue;
                }
                case 't':
                    if (!literal("rue")) return false;
                    break;
                case 'f':
                    if (!literal("alse")) return false;
                    break;
                case 'n':
                    if (!literal("ull")) return false;
                    break;
                default:
                    if (c != '-' && (c < '0' || c > '9')) return false;
                    --p_;  // the first character is the number's own
                    if (!number(false)) return false;
            }
            // After a value: the containers it ends, then the next value.
            for (;;) {
                if (open_.empty()) return true;
                skipSpace();
                if (take(open_.back())) {
                    open_.pop_back();
                    continue;
                }
                if (!take(',')) return false;
                if (open_.back() == '}') {
                    skipSpace();
                    if (!(take('"') && key())) return false;
                }
                break;
            }
        }
    }

    // A value as the rules look at it: a scalar as itself (a text with its first keep units),
    // a list or an object checked and dropped for an empty one of its kind.
    bool shallow(qsizetype keep, QJsonValue& out) {
        const int c = peek();
        if (c == '"') {
            ++p_;
            if (!string(keep)) return false;
            out = QString(reinterpret_cast<const QChar*>(text_.data()), qsizetype(text_.size()));
            return true;
        }
        if (c == '[' || c == '{') {
            if (!skipValue()) return false;
            out = c == '[' ? QJsonValue(QJsonArray()) : QJsonValue(QJsonObject());
            return true;
        }
        if (c == 't' || c == 'f' || c == 'n') {
            ++p_;
            if (!literal(c == 't' ? "rue" : c == 'f' ? "alse" : "ull")) return false;
            out = c == 'n' ? QJsonValue(QJsonValue::Null) : QJsonValue(c == 't');
            return true;
        }
        if (!number(true)) return false;
        out = number_;
        return true;
    }

    // Members of an object after its "{", each handed to member with its name in text_.
    template <typename Member>
    bool members(Member&& member) {
        skipSpace();
        if (take('}')) return true;
        for (;;) {
            skipSpace();
            if (!(take('"') && key())) return false;
            skipSpace();
            if (!member()) return false;
            skipSpace();
            if (take('}')) return true;
            if (!take(',')) return false;
        }
    }

    // Elements of a list after its "[", each handed to element.
    template <typename Element>
    bool elements(Element&& element) {
        skipSpace();
        if (take(']')) return true;
        for (;;) {
            skipSpace();
            if (!element()) return false;
            skipSpace();
            if (take(']')) return true;
            if (!take(',')) return false;
        }
    }

    // ---- the manifest ---------------------------------------------------------------------

    bool document() {
        // A byte order mark, which the document reader passes over too.
        if (peek() == 0xEF && !(get() == 0xEF && get() == 0xBB && get() == 0xBF)) return false;
        skipSpace();
        if (!take('{')) return false;
        depth_ = 1;
        const bool ok = members([this] { return topMember(); });
        if (!ok) return false;
        skipSpace();
        return peek() < 0;
    }

    bool topMember() {
        QJsonValue value;
        if (keyIs("files")) return files();
        if (keyIs("launch")) return launch();
        const qsizetype keep = keyIs("dir")       ? kMaxTransferDir + 1
                               : keyIs("acfName") ? kAcfNameUnits
                               : keyIs("acf")     ? kMaxTransferAcf + 1
                                                  : -1;
        if (keep < 0) return skipValue();
        const QString name = QString(reinterpret_cast<const QChar*>(text_.data()), units_);
        if (!shallow(keep, value)) return false;
        members_.insert(name, value);
        return true;
    }

    // The list of entries. A later "files" replaces an earlier one, as in a document; one
    // that breaks a rule is read on, building nothing, and makes the manifest nothing unless
    // a later one replaces it.
    bool files() {
        files_ = QList<TransferFile>();
        filesRead_ = false;
        if (peek() != '[') return skipValue();
        ++p_;
        depth_ = 2;
        bool good = true;
        const bool ok = elements([&] { return entry(good); });
        depth_ = 1;
        if (!good) files_ = QList<TransferFile>();
        filesRead_ = ok && good;
        return ok;
    }

    bool entry(bool& good) {
        if (!good || peek() != '[') {
            good = false;
            return skipValue();
        }
        ++p_;
        depth_ = 3;
        QJsonValue parts[3] = {QJsonValue::Undefined, QJsonValue::Undefined, QJsonValue::Undefined};
        int count = 0;
        const bool ok = elements([&] {
            QJsonValue value;
            if (!shallow(count == 0 ? kPathUnits : 0, value)) return false;
            if (count < 3) parts[count] = value;
            ++count;
            return true;
        });
        depth_ = 2;
        if (!ok) return false;
        if (count < 2 || count > 3 || files_.size() >= kMaxTransferFiles) {
            good = false;
            files_ = QList<TransferFile>();
            return true;
        }
        std::optional<TransferFile> file =
            TransferManifest::fileFromJson(parts[0], parts[1], parts[2]);
        if (!file) {
            good = false;
            files_ = QList<TransferFile>();
            return true;
        }
        files_.append(std::move(*file));
        return true;
    }

    // The launch description: only its four members are kept.
    bool launch() {
        if (peek() != '{') {
            QJsonValue value;
            if (!shallow(0, value)) return false;
            members_.insert(QStringLiteral("launch"), value);
            return true;
        }
        ++p_;
        depth_ = 2;
        QJsonObject spec;
        const bool ok = members([&] {
            const qsizetype keep = keyIs("exe")    ? kMaxTransferPath + 1
                                   : keyIs("args") ? kMaxLaunchArgs + 1
                                   : keyIs("cat")  ? 8
                                   : keyIs("kind") ? kMaxLaunchKind + 1
                                                   : -1;
            if (keep < 0) return skipValue();
            const QString name = QString(reinterpret_cast<const QChar*>(text_.data()), units_);
            QJsonValue value;
            if (!shallow(keep, value)) return false;
            spec.insert(name, value);
            return true;
        });
        depth_ = 1;
        if (!ok) return false;
        members_.insert(QStringLiteral("launch"), spec);
        return true;
    }

    const std::function<QByteArrayView()>& next_;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool ended_ = false;

    std::vector<char16_t> text_;
    qsizetype units_ = 0;
    std::string digits_;
    QJsonValue number_;
    std::vector<char> open_;
    int depth_ = 0;

    QJsonObject members_;
    QList<TransferFile> files_;
    bool filesRead_ = false;
};

}  // namespace

std::optional<TransferManifest> TransferManifest::fromJsonText(
    const std::function<QByteArrayView()>& next) {
    return TextReader(next).read();
}

std::optional<TransferManifest> TransferManifest::fromJsonText(QByteArrayView text) {
    bool given = false;
    return fromJsonText([&]() -> QByteArrayView {
        if (given) return {};
        given = true;
        return text;
    });
}

}  // namespace quillarene
