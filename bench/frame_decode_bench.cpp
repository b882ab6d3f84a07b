// Decodes and checks hub frames just under the link's 4 MiB message cap, each made of as many
// keys as fit, and prints the time per frame: the work the link does on the UI thread before
// it knows whether a message is signed at all (decode, signature check, freeing it). The
// "and read" column adds Qt's view of the data, which the link builds only for a frame that
// passed. Qt's own JSON reader on the same text is the floor both are compared with. Goal:
// under 200 ms per frame for decode and check.
//
//   frame_decode_bench [runs, default 3]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

#include "lan/agent_link.h"
#include "lan/frame.h"

using namespace quillarene;

namespace {

constexpr double kGoalMs = 200;
const QByteArray kKey(32, '\x3c');

struct Shape {
    const char* name;
    // The i-th of n members, without the separating comma.
    std::function<QString(qint64 i, qint64 n)> member;
};

QString hexKey(quint32 v) { return QStringLiteral("k%1").arg(v, 8, 16, QLatin1Char('0')); }

// One frame of members 0, 1, 2 ... as long as the message stays under the cap.
QString buildFrame(const Shape& shape, qint64* keys) {
    const qint64 budget = AgentLink::kMaxMessageBytes - 256;
    QString d;
    qint64 bytes = 0;
    // The shapes know their count only from the size: measure one member to estimate n.
    const qint64 estimate = budget / (shape.member(0, 1).toUtf8().size() + 1);
    qint64 n = 0;
    for (; n < estimate; ++n) {
        const QString m = shape.member(n, estimate);
        const qint64 size = m.toUtf8().size() + 1;
        if (bytes + size > budget) break;
        if (n) d += u',';
        d += m;
        bytes += size;
    }
    *keys = n;
    const QString head = QStringLiteral(R"({"f":"h","s":1,"y":"config","d":{)");
    const QString tail = QStringLiteral(R"(},"g":"%1"})").arg(QString(64, u'0'));
    return head + d + tail;
}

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    // A random permutation, so keys arrive in no useful order.
    std::vector<quint32> shuffled(1 << 20);
    std::iota(shuffled.begin(), shuffled.end(), 0u);
    std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());

    const Shape shapes[] = {
        {"random order",
         [&](qint64 i, qint64) {
             return QStringLiteral("\"%1\":%2").arg(hexKey(shuffled[size_t(i)])).arg(i % 1000);
         }},
        // Keys that agree on their first ten characters.
        {"long shared prefix",
         [&](qint64 i, qint64) {
             return QStringLiteral("\"abcdefghij%1\":1").arg(hexKey(shuffled[size_t(i)]));
         }},
        {"descending",
         [](qint64 i, qint64 n) { return QStringLiteral("\"%1\":1").arg(hexKey(quint32(n - i))); }},
        {"one key repeated", [](qint64, qint64) { return QStringLiteral("\"a\":2.5"); }},
        // Private-use and astral characters: UTF-16 and code-point order disagree on them.
        {"BMP and astral mix",
         [](qint64 i, qint64) {
             const char32_t base = (i % 2) ? U'\U00010000' : U'\uE000';
             const char32_t c[] = {base + char32_t((i / 2) % 4096), U'a' + char32_t(i / 8192 % 26),
                                   U'a' + char32_t(i / 212992 % 26)};
             return QStringLiteral("\"%1\":0").arg(QString::fromUcs4(c, 3));
         }},
        {"small objects",
         [&](qint64 i, qint64) {
             return QStringLiteral("\"%1\":{\"b\":1.0,\"a\":[1,2]}")
                 .arg(hexKey(shuffled[size_t(i)]));
         }},
    };

    std::printf("frame decode + signature check, best of %d, messages just under %lld bytes\n",
                runs, static_cast<long long>(AgentLink::kMaxMessageBytes));
    std::printf("%-20s %8s %6s %10s %7s %12s %7s %11s\n", "shape", "keys", "KiB", "decode ms",
                "ratio", "and read ms", "ratio", "Qt read ms");
    bool allWithinGoal = true;
    for (const Shape& shape : shapes) {
        qint64 keys = 0;
        const QString text = buildFrame(shape, &keys);
        const QByteArray utf8 = text.toUtf8();
        bool decoded = false;
        const double ours = bestMs(runs, [&] {
            const std::optional<Frame> frame = Frame::decode(text);
            decoded = frame.has_value();
            if (frame) frame->verify(kKey);
        });
        const double read = bestMs(runs, [&] {
            const std::optional<Frame> frame = Frame::decode(text);
            if (frame) {
                frame->verify(kKey);
                frame->d();
            }
        });
        const double qt = bestMs(runs, [&] {
            const QJsonDocument doc = QJsonDocument::fromJson(utf8);
            if (doc.isNull()) std::printf("Qt could not read %s\n", shape.name);
        });
        if (!decoded) std::printf("%s: not decoded\n", shape.name);
        allWithinGoal = allWithinGoal && decoded && ours < kGoalMs;
        std::printf("%-20s %8lld %6lld %10.1f %7.2f %12.1f %7.2f %11.1f\n", shape.name,
                    static_cast<long long>(keys), static_cast<long long>(utf8.size() / 1024), ours,
                    ours / std::max(qt, 1e-3), read, read / std::max(qt, 1e-3), qt);
    }
    std::printf("goal: under %.0f ms per frame: %s\n", kGoalMs, allWithinGoal ? "met" : "MISSED");
    return allWithinGoal ? 0 : 1;
}
