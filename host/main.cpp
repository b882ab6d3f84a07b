#include <QGuiApplication>

#include "main.h"

// The host: starts the UI toolkit and hands the application every argument after the
// program path.
int main(int argc, char** argv) {
    QGuiApplication::setApplicationName(QStringLiteral("Quillarene Agent"));
    QGuiApplication app(argc, argv);
    QStringList args = QGuiApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    return quillarene::agentMain(args);
}
