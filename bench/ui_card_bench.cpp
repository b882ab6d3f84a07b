// The library's game cards alone: 36 cards (a screenful) in a 1920x1080 window under Xvfb, their
// pictures served by an in-process fake cloud. Printed:
//   bind     the 36 cards given other items at once (what a keystroke in the search does to the
//            visible cards): the binding time, median and worst of 40 rounds
//   create   the 36 cards built anew (a list's rows made again)
//   still    a still frame of the 36 cards with their pictures: CPU a frame of the software
//            rasteriser's threads and of the main thread, median frame interval
// The same still window without cards is the floor.
//
// With --split the still frame is measured once more for each kind of item inside the cards
// hidden on its own (its items at opacity 0).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/ui_card_bench [--split]

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "card_art.h"
#include "main.h"
#include "qml/qml_engine.h"
#include "support/fake_cloud.h"
#include "support/wait.h"
#include "ui/images/agent_images.h"
#include "ui/style/fonts.h"

namespace {

using namespace quillarene;

constexpr int kCards = 36;

QVariantList entries(const QString& base, int round) {
    QVariantList list;
    for (int i = 0; i < kCards; ++i) {
        const int n = round * kCards + i;
        list << QVariantMap{{"id", QString::number(n)},
                            {"name", QStringLiteral("Game %1").arg(n)},
                            {"meta", i % 3 == 0 ? QStringLiteral("Action  ·  ۱۴۰۲") : QString()},
                            {"store", QStringLiteral("Steam")},
                            {"rating", i % 4 == 0 ? 80 : -1},
                            {"adult", i % 9 == 0},
                            {"urls", QStringList{base + QStringLiteral("/art/%1.jpg").arg(n % 24)}},
                            {"iconFile", QString()}};
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    tuneHeapForPictures();
    QGuiApplication application(argc, argv);
    const bool split = argc > 1 && QByteArray(argv[1]) == "--split";
    loadAppFonts();

    test::FakeCloud cloud;
    if (!cloud.listen()) return 1;
    bench::serveArt(cloud);

    QQmlEngine engine;
    useQmlModule(engine);
    installAgentImages(engine, std::make_shared<ImageStore>());
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import QtQuick.Window
import Quillarene
Window {
    id: root
    width: 1920
    height: 1080
    color: "#1a1030"
    property var cards: []
    property bool shown: true
    property bool built: true
    Grid {
        visible: root.shown
        x: 40
        y: 40
        columns: 9
        spacing: 20
        Repeater {
            model: root.built ? 36 : 0
            GameCard {
                entry: index < root.cards.length ? root.cards[index] : null
            }
        }
    }
})",
                      QUrl(QStringLiteral("qrc:/bench/cards.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    window->show();
    QTest::qWaitForWindowExposed(window);
    root->setProperty("shown", false);
    test::spinFor(500);
    const bench::StillFrames floor = bench::stillFrames(window, 2500);
    root->setProperty("shown", true);

    // Bind rounds: 0 and 1 alternate so that, after the first two, every picture is in memory.
    std::vector<double> binds;
    for (int round = 0; round < 42; ++round) {
        const QVariantList next = entries(cloud.baseUrl(), round % 2);
        QElapsedTimer t;
        t.start();
        root->setProperty("cards", next);
        const double ms = t.nsecsElapsed() / 1e6;
        if (round >= 2) binds.push_back(ms);
        test::spinFor(round < 2 ? 1500 : 120);
    }
    test::spinFor(1000);
    const bench::StillFrames cards = bench::stillFrames(window, 2500);
    // Create rounds: the 36 cards built anew over pictures in memory.
    std::vector<double> creates;
    for (int round = 0; round < 20; ++round) {
        root->setProperty("built", false);
        test::spinFor(100);
        QElapsedTimer t;
        t.start();
        root->setProperty("built", true);
        creates.push_back(t.nsecsElapsed() / 1e6);
        test::spinFor(200);
    }
    std::sort(creates.begin(), creates.end());
    std::sort(binds.begin(), binds.end());
    std::printf("ui_card_bench: %d cards at 1920x1080\n", kCards);
    if (split) {
        test::spinFor(1000);
        std::function<void(QQuickItem*, const char*, bool)> hide = [&](QQuickItem* i,
                                                                       const char* type, bool on) {
            if (i->inherits(type)) i->setOpacity(on ? 0.0 : i->property("keptOpacity").toDouble());
            for (QQuickItem* child : i->childItems()) hide(child, type, on);
        };
        for (const char* type : {"quillarene::ShadowItem", "quillarene::ShapedPicture",
                                 "QQuickText", "QQuickRectangle", "quillarene::GradientBox"}) {
            // Keep each item's own opacity to give it back.
            std::function<void(QQuickItem*)> keep = [&](QQuickItem* i) {
                if (i->inherits(type)) i->setProperty("keptOpacity", i->opacity());
                for (QQuickItem* child : i->childItems()) keep(child);
            };
            keep(window->contentItem());
            hide(window->contentItem(), type, true);
            test::spinFor(300);
            const bench::StillFrames without = bench::stillFrames(window, 2500);
            hide(window->contentItem(), type, false);
            std::printf(
                "  still frame without %s: interval %.1f ms, raster %.1f ms, main %.1f ms\n", type,
                without.interval, without.raster, without.main);
        }
    }
    std::printf("  bind %d cards: median %.2f ms, worst %.2f ms\n", kCards, binds[binds.size() / 2],
                binds.back());
    std::printf("  create %d cards: median %.2f ms, worst %.2f ms\n", kCards,
                creates[creates.size() / 2], creates.back());
    std::printf("  still frame: interval %.1f ms, CPU a frame: raster %.1f ms, main %.1f ms\n",
                cards.interval, cards.raster, cards.main);
    std::printf("  floor (no cards): interval %.1f ms, CPU a frame: raster %.1f ms, main %.1f ms\n",
                floor.interval, floor.raster, floor.main);
    root.reset();
    return 0;
}
