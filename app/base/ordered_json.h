#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

#include "base/wire_json.h"

namespace quillarene {

// A JSON object that keeps its keys in insertion order when written (QJsonObject sorts them),
// for files and messages whose key order is fixed.
class OrderedJsonObject {
public:
    OrderedJsonObject& add(const QString& key, const QJsonValue& value);
    OrderedJsonObject& add(const QString& key, const OrderedJsonObject& nested);
    OrderedJsonObject& addNull(const QString& key) {
        return add(key, QJsonValue(QJsonValue::Null));
    }

    // Compact UTF-8 JSON text in insertion order.
    QByteArray toCompactJson() const;
    QJsonObject toJsonObject() const;
    // The same members as a wire value, in insertion order (a key added twice keeps its first
    // place and its last value), for frames whose data must leave in the writer's order.
    WireJson toWireJson() const;
    bool isEmpty() const { return members_.empty(); }

private:
    struct Member {
        QString key;
        QJsonValue value;
        std::shared_ptr<const OrderedJsonObject> nested;  // set instead of value
    };
    std::vector<Member> members_;
};

// Compact JSON text of one value (scalar, array or object).
QByteArray compactJsonText(const QJsonValue& value);

// Appends text as a JSON string literal in UTF-8, escaped as compactJsonText escapes it; for
// writers of large documents that skip building QJsonValues.
void appendJsonString(QByteArray& out, QStringView text);

}  // namespace quillarene
