// Takes the single-instance guard: exits 0 when refused, or holds it and reports a raise.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "single_instance.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    quillarene::SingleInstanceGuard guard(QString::fromLocal8Bit(argv[1]),
                                          QString::fromLocal8Bit(argv[2]));
    if (!guard.acquire()) {
        std::printf("refused\n");
        return 0;
    }
    std::printf("running\n");
    // Output to a pipe is held back until flushed, so a parent waiting for this line would not see
    // it.
    std::fflush(stdout);
    QObject::connect(&guard, &quillarene::SingleInstanceGuard::raiseRequested, [] {
        std::printf("raise\n");
        std::fflush(stdout);
    });
    // A holder that nobody ends gives up after 20 seconds, with a code that differs from 0 for
    // refused.
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(1); });
    return app.exec();
}
