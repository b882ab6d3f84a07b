#include "base/wire_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include "base/key_order.h"
#include "base/wire_document.h"

namespace quillarene {

std::optional<WireJson> WireJson::parse(QStringView text) {
    const std::optional<WireDocument> doc = WireDocument::parse(text.toString());
    if (!doc) return std::nullopt;
    return doc->toWireJson(WireDocument::kRoot);
}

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

std::vector<quint32> WireJson::sortedMembers() const {
    std::vector<quint32> out;
    sortedKeyOrder(
        quint32(keys.size()), [this](quint32 i) { return QStringView(keys[i]); }, out);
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
            for (quint32 i : sortedMembers()) o.insert(keys[qsizetype(i)], items[i].toJsonValue());
            return o;
        }
    }
    return {};
}

}  // namespace quillarene
