#include <QGuiApplication>
#include <QStringList>

#include "main.h"

// The host: starts the UI toolkit and hands the application every argument after the program
// path. The arguments are copied first: QGuiApplication removes the options it knows
// (-platform, -style, ...) from argv, and the application must see them all.
int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    QGuiApplication::setApplicationName(QStringLiteral("Quillarene Agent"));
    QGuiApplication app(argc, argv);
    return quillarene::agentMain(args);
}
