#pragma once

#include <QByteArray>
#include <QString>

namespace quillarene::test {

// Code page 720 (OEM Arabic), the console code page of a Persian Windows.
QString fromCodePage720(const QByteArray& bytes);
// Letters the code page lacks (Persian peh, cheh, gaf, ...) become "?", as Windows writes them.
QByteArray toCodePage720(const QString& text);

}  // namespace quillarene::test
