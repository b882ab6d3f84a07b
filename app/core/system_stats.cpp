/*
 * Builds the wire object for one reading of the PC, rounding the disk figures on the way.
 */
#include "core/system_stats.h"

#include <QString>

namespace quillarene {
namespace {
// Rounds by printing and parsing back: 123.456 becomes "123.5", then 123.5.
double oneDecimal(double v) { return QString::number(v, 'f', 1).toDouble(); }
}  // namespace

WireJson SystemSample::toWireJson() const {
    WireJson o = WireJson::object();
    o.add("cpu", cpu ? WireJson::fromInteger(*cpu) : WireJson())
        .add("ram", WireJson::fromInteger(ram))
        .add("ramMb", WireJson::fromInteger(ramMb))
        .add("diskFree", WireJson::fromNumber(oneDecimal(diskFree)))
        .add("diskTotal", WireJson::fromNumber(oneDecimal(diskTotal)))
        .add("up", WireJson::fromInteger(up));
    return o;
}

}  // namespace quillarene
