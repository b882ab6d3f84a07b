// Compares two Steam policies of 500,000 app ids, as the controller does on the UI thread when
// the hub pushes its settings (about as many ids as a 4 MiB frame holds), and prints the time
// beside the goal: under 50 ms. Reading the same policy from its JSON is printed as the floor
// the comparison is measured against.
//
//   steam_policy_bench [runs, default 3]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

#include "lan/models.h"

using namespace quillarene;

namespace {

constexpr double kGoalMs = 50;
constexpr int kIds = 500'000;

double bestMs(int runs, const std::function<void()>& work) {
    double best = 1e18;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

QJsonObject policyJson(const std::vector<qint64>& blocked) {
    QJsonArray ids;
    for (qint64 id : blocked) ids.append(id);
    return QJsonObject{{"mode", "all"}, {"blocked", ids}};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    std::vector<qint64> ids(kIds);
    std::iota(ids.begin(), ids.end(), qint64(10));
    std::vector<qint64> shuffled = ids;
    std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
    std::vector<qint64> oneOther = shuffled;
    oneOther.back() = kIds + 100;

    const QJsonObject json = policyJson(ids);
    SteamPolicy base;
    const double readMs = bestMs(runs, [&] { base = SteamPolicy::fromJson(json); });
    const SteamPolicy same = SteamPolicy::fromJson(json);
    const SteamPolicy reordered = SteamPolicy::fromJson(policyJson(shuffled));
    const SteamPolicy changed = SteamPolicy::fromJson(policyJson(oneOther));

    struct Row {
        const char* name;
        const SteamPolicy& other;
        bool equal;
    };
    const Row rows[] = {
        {"same order", same, true},
        {"another order", reordered, true},
        {"last id differs", changed, false},
    };
    std::printf("Steam policy comparison, %d blocked app ids, best of %d\n", kIds, runs);
    std::printf("%-18s %10s %10s %8s\n", "case", "compare ms", "read ms", "goal ms");
    bool met = true;
    for (const Row& row : rows) {
        bool equal = false;
        const double ms = bestMs(runs, [&] { equal = base == row.other; });
        if (equal != row.equal) std::printf("%s: wrong answer\n", row.name);
        met = met && equal == row.equal && ms < kGoalMs;
        std::printf("%-18s %10.1f %10.1f %8.0f\n", row.name, ms, readMs, kGoalMs);
    }
    std::printf("goal: under %.0f ms per comparison: %s\n", kGoalMs, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
