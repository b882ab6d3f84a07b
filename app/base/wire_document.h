#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "base/wire_json.h"

namespace quillarene {

// A JSON text read once into one flat table, for large messages from outside: every value is a
// 16-byte row, the members of each object or array sit side by side in one shared list, and
// strings and keys are views of the text itself (or of one side buffer when they held escapes).
// Nothing is allocated per key, so a message of many keys costs about what its text does; the
// tree form (WireJson) and Qt's form are made only when asked for.
class WireDocument {
public:
    using Index = quint32;
    static constexpr Index kRoot = 0;

    // Strict JSON text (RFC 8259); nothing when it is not valid JSON, nests too deep or is
    // longer than 2^31 - 1 code units. The document keeps (a shared copy of) text.
    static std::optional<WireDocument> parse(QString text);

    WireJson::Kind kind(Index v) const { return WireJson::Kind(nodes_[v].kind); }
    bool boolean(Index v) const { return nodes_[v].boolean; }
    qint64 integer(Index v) const { return nodes_[v].integer; }
    double number(Index v) const { return nodes_[v].number; }
    QStringView string(Index v) const { return view(nodes_[v].text); }

    // The members of an object or the items of an array, in the order written.
    quint32 size(Index v) const { return nodes_[v].size; }
    QStringView key(Index v, quint32 i) const { return view(members_[nodes_[v].first + i].key); }
    Index item(Index v, quint32 i) const { return members_[nodes_[v].first + i].value; }
    // How long a list's text was as written.
    quint32 extent(Index v) const { return nodes_[v].extent; }

    // The member of an object under key (the last one when written twice).
    std::optional<Index> member(Index object, QStringView key) const;
    // The members of an object in ascending key order (UTF-16 code units), a key written twice
    // once with its last value: positions for key() and item(). Sorts once (n log n).
    std::vector<quint32> sortedMembers(Index object) const;
    // The same into out, for a writer that keeps its buffers.
    void sortedMembers(Index object, std::vector<quint32>& out) const;

    WireJson toWireJson(Index v) const;
    // Numbers lose the literal form, as in WireJson::toJsonValue.
    QJsonValue toJsonValue(Index v) const;

private:
    friend class WireDocumentParser;

    // A piece of the text, or of side_ when the high bit of length is set.
    struct Span {
        quint32 offset;
        quint32 length;
    };
    static constexpr quint32 kInSide = 0x80000000u;
    struct Node {
        quint8 kind = 0;
        bool boolean = false;
        quint32 size = 0;  // members of a list
        union {
            qint64 integer = 0;
            double number;
            struct {
                quint32 first;   // a list's first row in members_
                quint32 extent;  // and the length of its text, brackets included
            };
            Span text;
        };
    };
    static_assert(sizeof(Node) == 16);
    struct Member {
        Span key;  // empty for array items
        Index value;
    };

    QStringView view(Span s) const {
        const QString& base = (s.length & kInSide) ? side_ : text_;
        return QStringView(base).sliced(s.offset, s.length & ~kInSide);
    }

    QString text_;
    QString side_;  // strings with escapes, written out
    std::vector<Node> nodes_;
    std::vector<Member> members_;
};

}  // namespace quillarene
