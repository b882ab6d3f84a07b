// A whole cafe on this machine, for driving the agent by hand: the fake hub and the fake cloud
// on loopback with one scripted customer, and a developer-mode agent.json paired to that hub.
// It prints the command that starts the agent against both and runs until Ctrl+C.
//
//   quillarene_dev_cafe [--data-dir DIR] [--agent PATH] [--phone 0912...] [--code 12345]
//                       [--email a@b] [--password pw] [--balance TOMAN] [--minutes N]
//
// The first lines it prints are stable ("hub: ", "cloud: ", "config: ", "run: "), so a test or
// a script can read them.

#include <openssl/rand.h>

#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "core/runtime/config.h"
#include "lan/admin_auth.h"
#include "lan/frame.h"
#include "support/fake_cloud.h"
#include "support/fake_hub.h"

namespace quillarene::test {
namespace {

struct CafeScript {
    QString phone = QStringLiteral("09121234567");
    QString code = QStringLiteral("12345");
    QString email = QStringLiteral("player@example.com");
    QString password = QStringLiteral("player-pass");
    QString customer = QStringLiteral("سارا رضایی");
    qint64 balance = 150'000;
    int minutes = 30;
    qint64 ratePerHour = 40'000;
    QString adminUser = QStringLiteral("admin");
    QString adminPassword = QStringLiteral("1234");
    QString cafeId = QStringLiteral("dev-cafe");
    QString cafeName = QStringLiteral("گیم‌نت آزمایشی");
    QString device = QStringLiteral("PC-1");
    QString agentId = QStringLiteral("dev-agent-1");
};

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QByteArray randomBytes(int n) {
    QByteArray bytes(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), n);
    return bytes;
}

QString shellQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QJsonObject bodyOf(const CloudRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

CloudAnswer refusal(int status, const QString& message) {
    return CloudAnswer::json(status, QJsonDocument(QJsonObject{{"message", message}}).toJson());
}

// The hub side and the cloud side of one cafe with one customer.
class DevCafe : public QObject {
public:
    explicit DevCafe(CafeScript script)
        : script_(std::move(script)),
          secret_(randomBytes(32)),
          hub_(script_.agentId, secret_),
          admin_(adminRecord()) {
        hub_.pongShiftUs = 0;
        hub_.onFrame = [this](const Frame& f) { onHubFrame(f); };
        cloud_.handler = [this](const CloudRequest& r) { return onCloudRequest(r); };
    }

    bool listen() { return hub_.listen() && cloud_.listen(); }
    quint16 hubPort() const { return hub_.port(); }
    QString cloudBase() const { return cloud_.baseUrl(); }

    // The paired configuration a developer-mode agent reads from the data folder.
    AgentConfig config() const {
        AgentConfig c(hexOf(randomBytes(16)), script_.device);
        c.hubHost = QStringLiteral("127.0.0.1");
        c.hubPort = hub_.port();
        c.agentId = script_.agentId;
        c.secretHex = hexOf(secret_);
        c.admin = admin_;
        c.gamenetId = script_.cafeId;
        c.gamenetName = script_.cafeName;
        return c;
    }

private:
    AdminConfig adminRecord() const {
        const QByteArray salt = randomBytes(16);
        const qint64 iter = 10'000;
        const QByteArray hash = pbkdf2Sha256Block(script_.adminPassword.toUtf8(),
                                                  salt + '|' + script_.adminUser.toUtf8(), iter);
        return AdminConfig{script_.adminUser, hexOf(salt), hexOf(hash), iter};
    }

    QJsonObject state(bool active) const {
        QJsonObject s{{"mode", active ? "active" : "locked"},
                      {"dev", script_.device},
                      {"gn", script_.cafeName}};
        if (active) {
            s.insert("sid", sessionId_);
            s.insert("cust", script_.customer);
            s.insert("bal", script_.balance);
            s.insert("rem", qint64(script_.minutes) * 60);
            s.insert("rate", script_.ratePerHour);
        }
        return s;
    }

    void onHubFrame(const Frame& f) {
        const QString kind = f.y();
        if (kind != QLatin1String("ping") && kind != QLatin1String("telemetry")) {
            // An inventory can be long: the head of each frame is enough to follow the road.
            QString data = QString::fromUtf8(QJsonDocument(f.d()).toJson(QJsonDocument::Compact));
            if (data.size() > 240) data = data.left(240) + QStringLiteral("…");
            say(QStringLiteral("hub <- %1 %2").arg(kind, data));
        }
        if (kind == QLatin1String("hello")) {
            hub_.sendSigned(
                QStringLiteral("config"),
                {{"gid", script_.cafeId}, {"gn", script_.cafeName}, {"admin", admin_.toJson()}});
            hub_.sendSigned(QStringLiteral("state"), state(false));
        } else if (kind == QLatin1String("login") && f.r()) {
            const QString ticket = f.d().value("ticket").toString();
            if (!tickets_.contains(ticket)) {
                hub_.sendSigned(
                    QStringLiteral("loginResult"),
                    {{"ok", false}, {"message", QStringLiteral("بلیت ورود معتبر نیست")}}, *f.r());
                return;
            }
            tickets_.removeAll(ticket);
            ++sessionId_;
            hub_.sendSigned(QStringLiteral("loginResult"), {{"ok", true}}, *f.r());
            hub_.sendSigned(QStringLiteral("state"), state(true));
        } else if (kind == QLatin1String("logout")) {
            hub_.sendSigned(QStringLiteral("state"), state(false));
        }
    }

    std::optional<CloudAnswer> onCloudRequest(const CloudRequest& r) {
        say(QStringLiteral("cloud <- %1 %2").arg(r.method, r.path));
        const QJsonObject body = bodyOf(r);
        const auto route = [&](const char* method, const char* path) {
            return r.method == QLatin1String(method) && r.path == QLatin1String(path);
        };
        if (route("POST", "/auth/otp/request")) {
            if (body.value("phone").toString() != script_.phone)
                return refusal(
                    404,
                    QStringLiteral(
                        "این شماره در کوییلارین ثبت‌نام نکرده"));
            say(QStringLiteral("cloud: the SMS code is %1").arg(script_.code));
            return CloudAnswer::json(200, "{}");
        }
        if (route("POST", "/auth/otp/verify")) {
            if (body.value("phone").toString() != script_.phone ||
                body.value("code").toString() != script_.code)
                return refusal(400, QStringLiteral("کد درست نیست"));
            return tokens();
        }
        if (route("POST", "/auth/login")) {
            if (body.value("email").toString() != script_.email ||
                body.value("password").toString() != script_.password)
                return refusal(401, QStringLiteral("ایمیل یا رمز درست نیست"));
            return tokens();
        }
        if (route("POST", "/auth/device/start")) {
            polls_ = 0;
            return CloudAnswer::json(
                200, R"({"code":"DEV12345","pollToken":"poll-1","expiresInSec":180})");
        }
        if (route("POST", "/auth/device/poll")) {
            // The phone "approves" on the third poll, so the phone road can be watched.
            if (++polls_ < 3) return CloudAnswer::json(200, R"({"status":"pending"})");
            return tokens(R"("status":"approved",)");
        }
        if (!authorised(r)) return std::nullopt;  // everything below needs a customer
        if (route("GET", "/users/me/national-id")) return CloudAnswer::json(200, R"({"has":true})");
        if (route("POST", "/hub/customer-ticket")) {
            const QString ticket = QStringLiteral("ticket-%1").arg(++ticketCount_);
            tickets_.append(ticket);
            return CloudAnswer::json(200, QJsonDocument(QJsonObject{{"ticket", ticket}}).toJson());
        }
        return std::nullopt;
    }

    CloudAnswer tokens(const char* extra = "") {
        ++tokenCount_;
        accessTokens_.append(QStringLiteral("access-%1").arg(tokenCount_));
        return CloudAnswer::json(
            200, QStringLiteral(R"({%1"accessToken":"access-%2","refreshToken":"refresh-%2"})")
                     .arg(QLatin1String(extra))
                     .arg(tokenCount_)
                     .toUtf8());
    }

    bool authorised(const CloudRequest& r) const {
        const QByteArray header = r.header("authorization");
        return header.startsWith("Bearer ") &&
               accessTokens_.contains(QString::fromUtf8(header.mid(7)));
    }

    CafeScript script_;
    QByteArray secret_;
    FakeHub hub_;
    FakeCloud cloud_;
    AdminConfig admin_;
    QStringList tickets_;
    QStringList accessTokens_;
    int ticketCount_ = 0;
    int tokenCount_ = 0;
    int polls_ = 0;
    qint64 sessionId_ = 0;
};

// Ctrl+C (and the SIGTERM a test sends) end the event loop through a pipe, so the servers
// close cleanly.
int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace
}  // namespace quillarene::test

int main(int argc, char** argv) {
    using namespace quillarene;
    using namespace quillarene::test;
    QCoreApplication app(argc, argv);

    CafeScript script;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A fake cafe (hub and cloud on loopback) for a developer-mode agent."));
    parser.addHelpOption();
    const QCommandLineOption dataDir(
        QStringLiteral("data-dir"),
        QStringLiteral("The folder given to the agent as APPDATA (default: a fixed folder in the "
                       "temporary folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption agent(QStringLiteral("agent"),
                                   QStringLiteral("The agent executable to name in the command."),
                                   QStringLiteral("path"), QStringLiteral(QUILLARENE_AGENT_EXE));
    const QCommandLineOption phone(QStringLiteral("phone"), QStringLiteral("The customer's phone."),
                                   QStringLiteral("number"), script.phone);
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("The SMS code."),
                                  QStringLiteral("digits"), script.code);
    const QCommandLineOption email(QStringLiteral("email"),
                                   QStringLiteral("The customer's e-mail."),
                                   QStringLiteral("address"), script.email);
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("The customer's password."),
                                      QStringLiteral("text"), script.password);
    const QCommandLineOption balance(QStringLiteral("balance"),
                                     QStringLiteral("The customer's balance in toman."),
                                     QStringLiteral("toman"), QString::number(script.balance));
    const QCommandLineOption minutes(QStringLiteral("minutes"),
                                     QStringLiteral("The session's length after a login."),
                                     QStringLiteral("n"), QString::number(script.minutes));
    parser.addOptions({dataDir, agent, phone, code, email, password, balance, minutes});
    parser.process(app);
    script.phone = parser.value(phone);
    script.code = parser.value(code);
    script.email = parser.value(email);
    script.password = parser.value(password);
    script.balance = parser.value(balance).toLongLong();
    script.minutes = std::max(1, parser.value(minutes).toInt());

    const QString appData =
        parser.isSet(dataDir)
            ? QDir(parser.value(dataDir)).absolutePath()
            : QDir(QDir::tempPath()).filePath(QStringLiteral("quillarene-dev-cafe"));
    // The developer data folder as the agent finds it under APPDATA.
    const QString folder = QDir(appData).filePath(QStringLiteral("Quillarene Agent (dev)"));
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }

    DevCafe cafe(script);
    if (!cafe.listen()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    ConfigStore store(QDir(folder).filePath(QStringLiteral("agent.json")));
    bool saved = false, savedOk = false;
    QString saveError;
    store.save(cafe.config(), [&](bool ok, const QString& error) {
        saved = true;
        savedOk = ok;
        saveError = error;
    });
    while (!saved) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!savedOk) {
        std::fprintf(stderr, "cannot write agent.json: %s\n", qPrintable(saveError));
        return 1;
    }

    if (::pipe(g_signalPipe) != 0) return 1;
    QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    say(QStringLiteral("hub: ws://127.0.0.1:%1/agent").arg(cafe.hubPort()));
    say(QStringLiteral("cloud: %1").arg(cafe.cloudBase()));
    say(QStringLiteral("config: %1").arg(store.filePath()));
    say(QStringLiteral("run: APPDATA=%1 QUILLARENE_API_BASE=%2 %3 --dev")
            .arg(shellQuoted(appData), cafe.cloudBase(), shellQuoted(parser.value(agent))));
    say(QStringLiteral("customer: phone %1, SMS code %2; or e-mail %3 with password %4; "
                       "balance %5 toman, %6 minutes a session")
            .arg(script.phone, script.code, script.email, script.password)
            .arg(script.balance)
            .arg(script.minutes));
    say(QStringLiteral("admin: user %1, password %2").arg(script.adminUser, script.adminPassword));
    say(
        QStringLiteral("Start the agent with the run line in another terminal; Ctrl+C ends "
                       "the cafe."));
    const int result = QCoreApplication::exec();
    say(QStringLiteral("cafe closed"));
    return result;
}
