#pragma once

#include <QByteArray>
#include <QString>

namespace quillarene::test {

// Writes bytes to path, making its folders; false when anything fails.
bool writeBytes(const QString& path, const QByteArray& bytes);
// The whole file, or "<missing>" when it cannot be read (never equal to real content).
QByteArray readBytes(const QString& path);

}  // namespace quillarene::test
