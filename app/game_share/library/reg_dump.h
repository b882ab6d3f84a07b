#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace quillarene {

// One key of a "reg query" listing with its values (name to data, both as printed).
struct RegRecord {
    QString key;
    QMap<QString, QString> values;

    bool has(const QString& name) const { return values.contains(name); }
    // The value, or fallback when it is missing.
    QString value(const QString& name, const QString& fallback = {}) const {
        return values.value(name, fallback);
    }
    // The key's last segment (after its last backslash).
    QString lastSegment() const { return key.mid(key.lastIndexOf(u'\\') + 1); }
};

// The records of a "reg query ... /s" listing, in listing order.
QList<RegRecord> parseRegDump(const QString& text);

}  // namespace quillarene
