/*
 * Checks the password hash against fixed reference values, then the admin record's login check,
 * its JSON form and the lockout after failed logins. The salt that goes into the hash is the
 * decoded hex followed by "|" and the user name, so the reference hashes fit only the user admin.
 * The lockout gets the time as an argument, which lets the test move through hours without
 * waiting.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "lan/admin_auth.h"
#include "lan/frame.h"

namespace quillarene {
namespace {

// Anything but a JSON object would turn into an empty object here, so the test for a plain string
// builds its QJsonValue directly.
QJsonValue val(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Reference values from an independent PBKDF2-HMAC-SHA256 (password "پسورد 1",
// salt a1b2c3d4 followed by "|admin").
const QString kPassword = QString::fromUtf8("پسورد 1");
const char* kHash1 = "a2963d9e8eef51db33eeb74ae1db708ea4b760a3dcb62c263ab07676ddfb1d52";
const char* kHash1000 = "a9ee2e3fd08590bc0135a96f0b708b2deeabea46756e80a5dd1f84b7a7af7860";

TEST(Pbkdf2, MatchesReference) {
    const QByteArray salt = QByteArray::fromHex("a1b2c3d4") + "|admin";
    EXPECT_EQ(hexOf(pbkdf2Sha256Block(kPassword.toUtf8(), salt, 1)), kHash1);
    EXPECT_EQ(hexOf(pbkdf2Sha256Block(kPassword.toUtf8(), salt, 1000)), kHash1000);
    // Zero and negative counts give the same hash as one iteration.
    EXPECT_EQ(hexOf(pbkdf2Sha256Block(kPassword.toUtf8(), salt, 0)), kHash1);
    EXPECT_EQ(hexOf(pbkdf2Sha256Block(kPassword.toUtf8(), salt, -5)), kHash1);
}

TEST(AdminConfig, VerifiesNormalisedUserAndExactPassword) {
    // The salt is in upper case here and in lower case elsewhere; it is decoded from hex, so both
    // give the same bytes.
    const AdminConfig record{"admin", "A1B2C3D4", kHash1000, 1000};
    struct Case {
        QString user, password;
        bool expected;
    };
    const Case cases[] = {
        {"admin", kPassword, true},
        {"  ADMIN \t", kPassword, true},
        {"admin", kPassword + " ", false},
        {"admin", " " + kPassword, false},
        {"admin2", kPassword, false},
        {"admin", "wrong", false},
        {"", kPassword, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record.verify(c.user, c.password), c.expected) << c.user.toStdString();
}

TEST(AdminConfig, RefusesWhatCannotMatch) {
    // An empty password is refused before anything is computed, even against its own record.
    const QByteArray emptyHash = pbkdf2Sha256Block("", QByteArray::fromHex("00") + "|u", 1);
    EXPECT_EQ(AdminConfig({"u", "00", hexOf(emptyHash), 1}).verify("u", ""), false);
    // The stored hash is compared exactly: upper-case hex never matches.
    EXPECT_EQ(
        AdminConfig({"admin", "a1b2c3d4", QString(kHash1).toUpper(), 1}).verify("admin", kPassword),
        false);
    // A salt that is not hex is a broken record, not a wrong password.
    EXPECT_EQ(AdminConfig({"admin", "abc", kHash1, 1}).verify("admin", kPassword), std::nullopt);
    // The salt above has an odd number of hex digits; this one has an even length but no hex
    // digits. Both give nullopt, which callers can tell from the false of a wrong password.
    EXPECT_EQ(AdminConfig({"admin", "zz", kHash1, 1}).verify("admin", kPassword), std::nullopt);
}

TEST(AdminConfig, ReaderAndWriter) {
    // Empty strings are accepted. What is refused below is a missing key or a wrong type, and 7.5
    // does not count as an integer for iter.
    const auto ok = AdminConfig::fromJson(val(R"({"user":"","salt":"","hash":"","iter":7})"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->iter, 7);
    for (const char* json : {R"({"user":"a","salt":"00","hash":"h","iter":"7"})",
                             R"({"user":"a","salt":"00","iter":7})",
                             R"({"user":"a","salt":"00","hash":"h","iter":7.5})",
                             R"({"user":1,"salt":"00","hash":"h","iter":7})"}) {
        EXPECT_FALSE(AdminConfig::fromJson(val(json))) << json;
    }
    EXPECT_FALSE(AdminConfig::fromJson(QJsonValue("x")));
    const AdminConfig c{"admin", "00ff", "ab", 100000};
    EXPECT_EQ(c.toOrderedJson().toCompactJson(),
              R"({"user":"admin","salt":"00ff","hash":"ab","iter":100000})");
    EXPECT_EQ(AdminConfig::fromJson(c.toJson()), c);
}

// The 5th failure locks for 5 minutes, the 10th for 15, and the 15th and 20th for 60. Failures in
// between count but set no new end.
TEST(AdminLockout, LocksAfterEveryFifthFailure) {
    const QDateTime t0(QDate(2025, 3, 1), QTime(12, 0));
    AdminLockout lock;
    QDateTime now = t0;
    for (int i = 0; i < 4; ++i) lock.registerFailure(now);
    EXPECT_FALSE(lock.isLocked(now));
    EXPECT_FALSE(lock.lockedUntil);

    lock.registerFailure(now);  // 5th
    EXPECT_TRUE(lock.isLocked(now));
    EXPECT_EQ(lock.remaining(now), 5 * 60 * 1000);
    EXPECT_EQ(lock.remaining(now.addSecs(60)), 4 * 60 * 1000);
    // At the exact end the lock is over.
    EXPECT_FALSE(lock.isLocked(t0.addSecs(5 * 60)));
    EXPECT_EQ(lock.remaining(t0.addSecs(5 * 60)), 0);

    now = t0.addSecs(10 * 60);
    for (int i = 6; i <= 9; ++i) lock.registerFailure(now);
    EXPECT_FALSE(lock.isLocked(now));
    EXPECT_EQ(lock.lockedUntil, t0.addSecs(5 * 60));  // an earlier end stays
    lock.registerFailure(now);                        // 10th
    EXPECT_EQ(lock.lockedUntil, now.addSecs(15 * 60));

    for (int n = 11; n <= 20; ++n) {
        // Two-hour steps outlast the one-hour lock, so an end seen at failure 15 or 20 must have
        // been set by that failure.
        now = now.addSecs(2 * 60 * 60);
        lock.registerFailure(now);
        if (n % 5 == 0) {
            EXPECT_EQ(lock.lockedUntil, now.addSecs(60 * 60)) << n;
        }
    }
    // The count runs on through locks that have expired; otherwise the later, longer locks would
    // not be reached.
    EXPECT_EQ(lock.failures, 20);
}

}  // namespace
}  // namespace quillarene
