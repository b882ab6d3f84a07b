#pragma once

#include <QList>
#include <QString>

namespace quillarene::test {

// One text of the texts tables: the literal of one QStringLiteral (adjacent literals joined),
// and the file and line it stands at.
struct TableText {
    QString text;
    QString where;
};

// Every text the texts tables of every layer hold (each app/*/*texts.h) that has Persian
// letters in it, read from the sources so that a new table or text is covered as it comes.
QList<TableText> persianTableTexts();

}  // namespace quillarene::test
