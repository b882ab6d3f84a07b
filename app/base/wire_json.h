#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace quillarene {

// A JSON value exactly as it was written on the wire. QJsonValue folds 3.0 into the integer 3
// and -0.0 into 0, which would change the signed canonical text of a hub frame; this keeps
// integer literals apart from numbers written with a fraction or an exponent.
struct WireJson {
    enum class Kind : quint8 { null, boolean, integer, number, string, array, object };

    Kind kind = Kind::null;
    bool boolean = false;
    qint64 integer = 0;
    double number = 0;
    QString string;
    std::vector<WireJson> items;  // array items, or object values (paired with keys)
    QStringList keys;             // object keys, in the order written

    // Strict JSON text (RFC 8259); nothing when it is not valid JSON or nests too deep.
    static std::optional<WireJson> parse(QStringView text);

    // Values the agent writes itself; a number made by fromNumber stays a double, so 2.0 is
    // written 2.0 (QJsonValue would fold it into the integer 2).
    static WireJson fromInteger(qint64 value);
    static WireJson fromNumber(double value);
    static WireJson fromBool(bool value);
    static WireJson fromString(QString value);
    static WireJson object();
    // Qt's integers stay integers, every other number becomes a double.
    static WireJson fromJsonValue(const QJsonValue& value);

    // Sets a member of an object: in its old place when the key is there, else at the end.
    WireJson& add(const QString& key, WireJson value);

    // The member of an object under key (the last one when written twice), or nullptr.
    const WireJson* member(const QString& key) const;

    // The members of an object in ascending key order (UTF-16 code units), a key written
    // twice once with its last value: indexes into keys and items. Sorts once (n log n), so a
    // message of many keys cannot stall the reader.
    std::vector<quint32> sortedMembers() const;

    // The same value as a QJsonValue (numbers lose the literal form).
    QJsonValue toJsonValue() const;
};

}  // namespace quillarene
