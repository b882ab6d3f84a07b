// Saves ever-changing configurations into one file until it is killed.
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <cstdio>

#include "core/runtime/config.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    quillarene::ConfigStore store(QString::fromLocal8Bit(argv[1]));
    const QString filler(300, QLatin1Char('x'));
    for (int i = 0;; ++i) {
        quillarene::AgentConfig config(QStringLiteral("0123456789abcdef0123456789abcdef"),
                                       QStringLiteral("pc-%1").arg(i));
        // The number of apps follows i, so a torn or mixed file shows.
        for (int k = 0; k <= i % 50; ++k)
            config.apps.append(
                QJsonObject{{"id", QStringLiteral("app-%1-%2").arg(i).arg(k)}, {"path", filler}});
        QEventLoop loop;
        bool ok = false;
        store.save(config, [&](bool saved, const QString&) {
            ok = saved;
            loop.quit();
        });
        loop.exec();
        if (!ok) return 3;
        std::printf("saved %d\n", i);
        std::fflush(stdout);
    }
}
