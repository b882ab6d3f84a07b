#include "core/pc/system_stats.h"

#include <QString>

namespace quillarene {
namespace {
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

QVariantMap SystemSample::toVariantMap() const {
    QVariantMap m;
    if (cpu) m.insert(QStringLiteral("cpu"), *cpu);
    m.insert(QStringLiteral("ram"), ram);
    m.insert(QStringLiteral("ramMb"), ramMb);
    m.insert(QStringLiteral("diskFree"), oneDecimal(diskFree));
    m.insert(QStringLiteral("diskTotal"), oneDecimal(diskTotal));
    m.insert(QStringLiteral("up"), up);
    return m;
}

SystemSample SystemSample::fromFigures(const SystemFigures& f) {
    return SystemSample{f.cpu, f.ram, f.ramMb, f.diskFree, f.diskTotal, f.up};
}

}  // namespace quillarene
