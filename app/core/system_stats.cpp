#include "core/system_stats.h"

#include <QString>

namespace quillarene {
namespace {
double oneDecimal(double v) { return QString::number(v, 'f', 1).toDouble(); }
}  // namespace

OrderedJsonObject SystemSample::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("cpu", cpu ? QJsonValue(*cpu) : QJsonValue(QJsonValue::Null))
        .add("ram", ram)
        .add("ramMb", ramMb)
        .add("diskFree", oneDecimal(diskFree))
        .add("diskTotal", oneDecimal(diskTotal))
        .add("up", up);
    return o;
}

}  // namespace quillarene
