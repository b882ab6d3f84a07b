#pragma once

#include <QString>

namespace quillarene {

// The words of a description that came as HTML, as plain text: the tags dropped (a line break
// or list item starts a new line, a paragraph's end leaves an empty one; script, style and
// comments lose their content), the common character references decoded, each line's blanks
// made one. A text without "<" or "&" comes back unchanged. The result is still shown as plain
// text, never as markup.
QString textWithoutMarkup(const QString& markup);

}  // namespace quillarene
