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

QByteArray compactJsonText(const QJsonValue& value) {
    // QJsonDocument only writes arrays and objects: wrap the value and strip the brackets.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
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
