#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <limits>
#include <memory>
#include <optional>

#include "base/wire_document.h"
#include "base/wire_json.h"

namespace quillarene {

// Lower-case hex text of bytes.
QString hexOf(const QByteArray& bytes);

// Bytes of hex text (either case, blanks around it ignored); nothing on odd length or a
// non-hex digit.
std::optional<QByteArray> hexDecode(const QString& hex);

// The canonical JSON text both ends sign: object keys sorted by UTF-16 code units, no
// whitespace, numbers in ECMAScript form with ".0" on integral doubles.
QString canonicalJson(const QJsonValue& value);
// The same for a value read off the wire, where 2.0 and 2 are told apart.
QString canonicalJson(const WireJson& value);

// The JSON string literal of a text, escaped as the canonical form wants it.
QString jsonStringLiteral(QStringView text);
// ECMAScript's shortest round-trip form of a double, with ".0" when it would read as an
// integer (2.0, -0.0, 1e+21, 1e-7).
QString jsonNumberText(double value);

// HMAC-SHA256 of the UTF-8 bytes of text under key (32 bytes).
QByteArray hmacSha256(const QByteArray& key, const QString& text);

// Compares two texts in time that depends only on their lengths.
bool constantTimeEquals(QStringView a, QStringView b);

// The per-connection key: HMAC of "sess|<challenge>|<agentId>" under the agent secret.
QByteArray sessionKey(const QByteArray& secret, const QString& challenge, const QString& agentId);

// Sequence numbers of one direction of a connection: the next number only, no window.
class SeqGuard {
public:
    qint64 next() { return ++last_; }
    bool accept(qint64 n) {
        if (last_ == std::numeric_limits<qint64>::max() || n != last_ + 1) return false;
        last_ = n;
        return true;
    }
    void reset() { last_ = 0; }
    qint64 last() const { return last_; }

private:
    qint64 last_ = 0;
};

// One hub message: sender role f ("a" agent, "h" hub), sequence s, kind y, request id r,
// data d, agent id a and signature g (64 lower-case hex digits, or empty when unsigned).
class Frame {
public:
    Frame() = default;
    Frame(QString f, qint64 s, QString y, std::optional<QString> r, QJsonObject d,
          std::optional<QString> a = std::nullopt, QString g = {});
    // Data built as a wire value keeps each double a double (2.0 is written and signed 2.0);
    // anything but an object is taken as {}.
    Frame(QString f, qint64 s, QString y, std::optional<QString> r, WireJson d,
          std::optional<QString> a = std::nullopt, QString g = {});

    const QString& f() const { return f_; }
    qint64 s() const { return s_; }
    const QString& y() const { return y_; }
    const std::optional<QString>& r() const { return r_; }
    // The data as Qt reads them (2.0 and 2 look alike here), made on first use: a message
    // that fails its signature check never pays for it. data() is d as written.
    const QJsonObject& d() const;
    const WireJson& data() const;
    const std::optional<QString>& a() const { return a_; }
    const QString& g() const { return g_; }

    // JSON text with the members a, f, s, y, r, d, g in this order (absent a and r left out),
    // d's members in the order they were built; nothing when d holds a number without a JSON
    // form (NaN, infinity).
    std::optional<QString> encode() const;
    // Nothing unless the text is an object with f "a"/"h", an integer s, a text y and r, a, g
    // each missing, null or text. A d that is not an object reads as {}.
    static std::optional<Frame> decode(const QString& message);

    // f|s|y|r|canonical d (a and g are not signed).
    QString signingText() const;
    Frame signedWith(const QByteArray& key) const;
    bool verify(const QByteArray& key) const;

private:
    QString f_;
    qint64 s_ = 0;
    QString y_;
    std::optional<QString> r_;
    // What is encoded and signed; a decoded frame makes it from its message on first use.
    mutable std::optional<WireJson> data_ = WireJson::object();
    mutable std::optional<QJsonObject> d_;
    std::shared_ptr<const WireDocument> doc_;  // a decoded frame's message, when d is an object
    WireDocument::Index dAt_ = 0;
    std::optional<QString> signingText_;  // kept from decoding
    std::optional<QString> a_;
    QString g_;
};

}  // namespace quillarene
