#pragma once

#include <QByteArray>
#include <QString>

namespace quillarene {

// Writes a file through a temporary file that replaces the old one in one step, so a crash
// leaves the old or the new content whole. Returns the error text, empty on success.
QString writeFileAtomically(const QString& path, const QByteArray& content);

// Puts the file at from in to's place in one step. An existing to is replaced, never deleted
// first, so it holds its old or its new content at every moment; when the move fails it keeps
// the old. Returns the error text, empty on success.
QString replaceFile(const QString& from, const QString& to);

}  // namespace quillarene
