#pragma once

#include <QByteArray>
#include <QString>

namespace quillarene {

// Writes a file through a temporary file that replaces the old one in one step, so a crash
// leaves the old or the new content whole. Returns the error text, empty on success.
QString writeFileAtomically(const QString& path, const QByteArray& content);

}  // namespace quillarene
