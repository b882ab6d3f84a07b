// The admin password check of a record of 600,000 PBKDF2-HMAC-SHA256 iterations, as the admin
// dialog runs it on the UI thread, against OpenSSL's PKCS5_PBKDF2_HMAC deriving the same key
// from the same bytes in the same run. Goal: within 1.25 times OpenSSL's time.
//
//   admin_check_bench [runs, default 3]

#include <openssl/evp.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "lan/admin_auth.h"
#include "lan/frame.h"

using namespace quillarene;

namespace {

constexpr qint64 kIterations = 600'000;
constexpr double kGoalRatio = 1.25;

// Keeps the fastest run, since other load on the machine can only make a run slower. The start
// value is far above a real time, so the first run replaces it.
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
    // atoi gives 0 for an argument that is no number, which then means one run.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString password = QString::fromUtf8("پسورد 1");
    const QString user = QStringLiteral("admin");
    const QString salt = QStringLiteral("a1b2c3d4e5f60718");
    // The salt for OpenSSL is the decoded salt, a '|' and the user name. It has to be the same
    // bytes that verify uses, or the keys differ and the password is refused.
    const QByteArray saltBytes = *hexDecode(salt) + '|' + user.toUtf8();

    QByteArray floorKey(32, 0);
    const QByteArray pass = password.toUtf8();
    // This has to run before the record is built, because the key it leaves in floorKey becomes
    // the record's stored hash. Repeated runs write the same 32 bytes.
    const double floorMs = bestMs(runs, [&] {
        PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()),
                          reinterpret_cast<const unsigned char*>(saltBytes.constData()),
                          int(saltBytes.size()), int(kIterations), EVP_sha256(), 32,
                          reinterpret_cast<unsigned char*>(floorKey.data()));
    });
    const AdminConfig record{user, salt, hexOf(floorKey), kIterations};
    bool accepted = false;
    // An accepted password therefore also shows that both sides derived the same key.
    const double checkMs = bestMs(runs, [&] { accepted = record.verify(user, password) == true; });

    // The lower bound of 0.001 ms keeps the division away from zero.
    const double ratio = checkMs / std::max(floorMs, 1e-3);
    // A refusal fails the goal however fast it was. If OpenSSL takes 200 ms, an accepted check may
    // take up to 250.
    const bool met = accepted && ratio <= kGoalRatio;
    std::printf("admin password check, %lld iterations, best of %d\n",
                static_cast<long long>(kIterations), runs);
    std::printf("%-28s %10s %8s %10s\n", "", "ms", "ratio", "goal");
    // The goal column is fixed text, so it has to change together with kGoalRatio.
    std::printf("%-28s %10.1f %8.2f %10s\n", "AdminConfig::verify", checkMs, ratio, "<= 1.25");
    std::printf("%-28s %10.1f %8.2f\n", "OpenSSL PKCS5_PBKDF2_HMAC", floorMs, 1.0);
    if (!accepted) std::printf("the check refused the password OpenSSL's key was made from\n");
    std::printf("goal: within %.2f times OpenSSL: %s\n", kGoalRatio, met ? "met" : "MISSED");
    // The exit code carries the result, so a script can use it without reading the table.
    return met ? 0 : 1;
}
