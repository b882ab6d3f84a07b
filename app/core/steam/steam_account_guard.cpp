#include "core/steam/steam_account_guard.h"

#include <QPointer>
#include <QRegularExpression>
#include <memory>

#include "base/clock.h"
#include "core/platform/data_protection.h"
#include "core/runtime/bounded_run.h"
#include "core/steam/steam_reg_steps.h"
#include "core/steam/steam_sign_in_files.h"
#include "core/steam/steam_texts.h"
#include "core/steam/steam_vdf.h"
#include "game_share/library/program_starter.h"
#include "game_share/library/reg_export.h"

namespace quillarene {
namespace {

const QString kSteamKey = QStringLiteral("HKCU\\Software\\Valve\\Steam");
const QString kActiveKey = QStringLiteral("HKCU\\Software\\Valve\\Steam\\ActiveProcess");

struct DirSource {
    const char* key;
    const char* value;
};
// The machine's install path before the value every user may write.
constexpr DirSource kDirSources[] = {
    {"HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"},
    {"HKLM\\SOFTWARE\\Valve\\Steam", "InstallPath"},
    {"HKCU\\Software\\Valve\\Steam", "SteamPath"},
};

QStringList argsOf(const steamreg::Args& args) {
    QStringList out;
    for (const std::wstring& a : args) out << QString::fromStdWString(a);
    return out;
}

QString failureText(const ProcessResult& r) {
    if (!r.started) return QStringLiteral("could not start");
    if (r.timedOut) return QStringLiteral("timed out");
    return QStringLiteral("exit code ") + QString::number(r.exitCode);
}

}  // namespace

std::optional<QString> regValueIn(const QString& output, const QString& name) {
    const auto value = steamreg::valueInQueryOutput(output.toStdWString(), name.toStdWString());
    if (!value) return std::nullopt;
    return QString::fromStdWString(*value);
}

std::optional<qint64> regNumber(const QString& value) {
    bool ok = false;
    qint64 n = 0;
    if (value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = value.mid(2).toLongLong(&ok, 16);
    else
        n = value.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<QString> mostRecentSteamUser(const QString& usersText) {
    static const QRegularExpression block(QStringLiteral("\"\\d{5,}\"\\s*\\{([^{}]*)\\}"));
    QStringList bodies;
    auto it = block.globalMatch(usersText);
    while (it.hasNext()) bodies << it.next().captured(1);
    if (bodies.isEmpty()) return std::nullopt;
    auto entry = [](const QString& body, const QString& name) -> std::optional<QString> {
        const QRegularExpression re(QStringLiteral("\"") + QRegularExpression::escape(name) +
                                        QStringLiteral("\"\\s*\"([^\"]*)\""),
                                    QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(body);
        if (!m.hasMatch()) return std::nullopt;
        return m.captured(1);
    };
    QString chosen = bodies.last();
    for (const QString& body : bodies)
        if (entry(body, QStringLiteral("MostRecent")) == QStringLiteral("1")) {
            chosen = body;
            break;
        }
    if (auto persona = entry(chosen, QStringLiteral("PersonaName"))) return persona;
    return entry(chosen, QStringLiteral("AccountName"));
}

SteamAccountGuard::SteamAccountGuard(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {}

QString SteamAccountGuard::steamExeIn(const QString& dir) {
    return PcFiles::join(dir, QStringLiteral("steam.exe"));
}

void SteamAccountGuard::run(const QString& program, const QStringList& args, int timeoutMs,
                            QObject* context, std::function<void(const ProcessResult&)> done) {
    runBounded(deps_.runner, deps_.clock, program, args, timeoutMs, context, std::move(done));
}

void SteamAccountGuard::regValue(const QString& key, const QString& name, QObject* context,
                                 Text done) {
    run(QStringLiteral("reg"), argsOf(steamreg::query(key.toStdWString(), name.toStdWString())),
        kRegMs, context, [&runner = deps_.runner, name, done](const ProcessResult& r) {
            if (!ranOk(r)) return done(std::nullopt);
            done(regValueIn(runner.text(r.output, OutputEncoding::ConsoleCodePage), name));
        });
}

void SteamAccountGuard::regFolderValue(const QString& key, const QString& name, QObject* context,
                                       Text done) {
    QPointer<SteamAccountGuard> self(this);
    RegExport(deps_.files,
              [this, context](const QStringList& arguments,
                              std::function<void(const ProcessResult&)> ran) {
                  run(QStringLiteral("reg"), arguments, kRegMs, context, std::move(ran));
              })
        .tree(key, [self, key, name, context, done](RegExport::Outcome outcome,
                                                    const QList<RegRecord>& records) {
            if (outcome == RegExport::Outcome::read) return done(firstRecordValue(records, name));
            if (self) self->regValue(key, name, context, done);
        });
}

void SteamAccountGuard::steamDir(QObject* context, Text done) {
    steamDirFrom(0, context, std::move(done));
}

void SteamAccountGuard::steamDirFrom(int index, QObject* context, Text done) {
    if (index >= int(std::size(kDirSources))) return done(std::nullopt);
    const DirSource& source = kDirSources[index];
    QPointer<SteamAccountGuard> self(this);
    regFolderValue(QString::fromLatin1(source.key), QString::fromLatin1(source.value), context,
                   [self, index, context, done](std::optional<QString> value) {
                       if (!self) return;
                       if (value) {
                           QString dir = *value;
                           dir.replace(QLatin1Char('/'), QLatin1Char('\\'));
                           while (dir.size() > 3 && dir.endsWith(QLatin1Char('\\'))) dir.chop(1);
                           if (self->deps_.files.isFile(steamExeIn(dir))) return done(dir);
                       }
                       self->steamDirFrom(index + 1, context, done);
                   });
}

void SteamAccountGuard::isSteamRunning(QObject* context, std::function<void(bool)> done) {
    run(QStringLiteral("tasklist"),
        {QStringLiteral("/FI"), QStringLiteral("IMAGENAME eq steam.exe"), QStringLiteral("/FO"),
         QStringLiteral("CSV"), QStringLiteral("/NH")},
        kTasklistMs, context, [&runner = deps_.runner, done](const ProcessResult& r) {
            if (!ranToEnd(r)) return done(false);
            const QString listed = runner.text(r.output, OutputEncoding::ConsoleCodePage);
            done(listed.toLower().contains(QLatin1String("steam.exe")));
        });
}

std::optional<QString> SteamAccountGuard::localAppData() const {
    auto value = deps_.files.env(QStringLiteral("LOCALAPPDATA"));
    if (value && value->isEmpty()) return std::nullopt;
    return value;
}

SteamSignInPlaces SteamAccountGuard::placesIn(const QString& steamDir) const {
    return SteamSignInPlaces{steamDir, localAppData()};
}

void SteamAccountGuard::stopSteam(QObject* context, std::function<void()> done) {
    QPointer<SteamAccountGuard> self(this);
    steamDir(context, [self, context, done](std::optional<QString> dir) {
        if (!self) return;
        auto wait = [self, context, done] {
            if (self) self->waitForStop(kStopChecks, context, done);
        };
        if (!dir) return wait();
        self->run(steamExeIn(*dir), {QStringLiteral("-shutdown")}, kSteamExeMs, context,
                  [wait](const ProcessResult&) { wait(); });
    });
}

void SteamAccountGuard::waitForStop(int checksLeft, QObject* context, std::function<void()> done) {
    QPointer<SteamAccountGuard> self(this);
    isSteamRunning(context, [self, checksLeft, context, done](bool running) {
        if (!self) return;
        if (!running) return done();
        if (checksLeft > 0) {
            self->deps_.clock.callLater(self->deps_.stepMs, context,
                                        [self, checksLeft, context, done] {
                                            if (self)
                                                self->waitForStop(checksLeft - 1, context, done);
                                        });
            return;
        }
        // Still running after the last wait: end it and its web helper.
        self->run(QStringLiteral("taskkill"),
                  {QStringLiteral("/IM"), QStringLiteral("steam.exe"), QStringLiteral("/F")},
                  kTaskkillMs, context, [self, context, done](const ProcessResult&) {
                      if (!self) return;
                      self->run(QStringLiteral("taskkill"),
                                {QStringLiteral("/IM"), QStringLiteral("steamwebhelper.exe"),
                                 QStringLiteral("/F")},
                                kTaskkillMs, context, [self, context, done](const ProcessResult&) {
                                    if (self)
                                        self->deps_.clock.callLater(self->deps_.stepMs, context,
                                                                    done);
                                });
                  });
    });
}

void SteamAccountGuard::openSteam(const QStringList& args, QObject* context, Text done) {
    if (deps_.disabled) {
        deps_.clock.callLater(0, context, [done] { done(std::nullopt); });
        return;
    }
    QPointer<SteamAccountGuard> self(this);
    steamDir(context, [self, args, context, done](std::optional<QString> dir) {
        if (!self) return;
        if (!dir) return done(texts::steamNotInstalled);
        // By its full path only: a bare name would be looked up on the search path.
        self->deps_.starter.start(steamExeIn(*dir), args, *dir, context,
                                  [done](std::shared_ptr<StartedProcess> process) {
                                      if (!process) return done(texts::steamOpenFailed);
                                      done(std::nullopt);
                                  });
    });
}

bool SteamAccountGuard::deleteEntity(const QString& pcPath, QStringList& errors) const {
    if (!deps_.files.exists(pcPath)) return false;
    const QString error = deps_.files.removeAll(pcPath);
    if (!error.isEmpty()) {
        errors << pcPath + QStringLiteral(": ") + error;
        return false;
    }
    if (deps_.files.exists(pcPath)) {
        errors << pcPath + QStringLiteral(": still there");
        return false;
    }
    return true;
}

void SteamAccountGuard::wipe(QObject* context, std::function<void(SteamWipeReport)> done) {
    if (deps_.disabled) {
        deps_.clock.callLater(0, context, [done] { done(SteamWipeReport::skippedReport()); });
        return;
    }
    QPointer<SteamAccountGuard> self(this);
    steamDir(context, [self, context, done](std::optional<QString> dir) {
        if (!self) return;
        if (!dir) return done(SteamWipeReport::skippedReport());
        const QString steam = *dir;
        self->stopSteam(context, [self, steam, context, done] {
            if (!self) return;
            auto report = std::make_shared<SteamWipeReport>();
            // The files' part, once the registry's part is done.
            auto files = [self, steam, report, done] {
                if (!self) return;
                QStringList& errors = report->errors;
                const SteamSignInPlaces places = self->placesIn(steam);
                if (auto local = places.localFile()) {
                    self->deleteEntity(*local, errors);
                    const QString folder = local->left(local->lastIndexOf(QLatin1Char('\\')));
                    self->deleteEntity(PcFiles::join(folder, QStringLiteral("htmlcache")), errors);
                }
                self->deleteEntity(places.usersFile(), errors);
                const QString config = places.configFile();
                if (self->deps_.files.exists(config)) {
                    const auto text = self->deps_.files.readUtf8(config);
                    if (!text) {
                        errors << QStringLiteral("config.vdf: cannot be read");
                    } else {
                        const QString stripped = stripConnectCache(*text);
                        if (stripped != *text) {
                            const QString error =
                                self->deps_.files.writeFile(config, stripped.toUtf8());
                            if (!error.isEmpty()) errors << QStringLiteral("config.vdf: ") + error;
                        }
                    }
                }
                done(*report);
            };
            // The sign-in must be gone from the registry, not just asked to go.
            auto check = [self, report, context, files] {
                if (!self) return;
                self->regValue(kSteamKey, QStringLiteral("AutoLoginUser"), context,
                               [report, files](std::optional<QString> still) {
                                   if (still)
                                       report->errors
                                           << QStringLiteral("registry: AutoLoginUser still set");
                                   files();
                               });
            };
            self->run(QStringLiteral("reg"), argsOf(steamreg::deleteAutoLoginUser()), kRegMs,
                      context, [self, report, context, check, files](const ProcessResult& r) {
                          if (!self) return;
                          // An absent value fails the delete: the check below tells.
                          if (!ranToEnd(r)) {
                              report->errors << QStringLiteral("registry: ") + failureText(r);
                              return check();
                          }
                          self->run(QStringLiteral("reg"),
                                    argsOf(steamreg::setRememberPassword(false)), kRegMs, context,
                                    [report, check](const ProcessResult& r) {
                                        if (!ranOk(r))
                                            report->errors
                                                << QStringLiteral("registry: RememberPassword: ") +
                                                       failureText(r);
                                        check();
                                    });
                      });
        });
    });
}

void SteamAccountGuard::capture(QObject* context,
                                std::function<void(std::optional<SteamSnapshot>)> done) {
    QPointer<SteamAccountGuard> self(this);
    steamDir(context, [self, context, done](std::optional<QString> dir) {
        if (!self) return;
        if (!dir) return done(std::nullopt);
        const QString steam = *dir;
        self->regValue(kSteamKey, QStringLiteral("AutoLoginUser"), context,
                       [self, steam, context, done](std::optional<QString> account) {
                           if (!self) return;
                           self->regValue(
                               kSteamKey, QStringLiteral("RememberPassword"), context,
                               [self, steam, account, done](std::optional<QString> remember) {
                                   if (!self) return;
                                   if (!account || !isSteamAccountName(*account))
                                       return done(std::nullopt);
                                   if (!remember || regNumber(*remember) != 1)
                                       return done(std::nullopt);
                                   done(readSteamSignIn(*account, self->placesIn(steam),
                                                        self->deps_.files, self->deps_.protection));
                               });
                       });
    });
}

void SteamAccountGuard::restore(const SteamSnapshot& snapshot, QObject* context,
                                std::function<void(bool)> done) {
    if (deps_.disabled || !isSteamAccountName(snapshot.account)) {
        deps_.clock.callLater(0, context, [done] { done(false); });
        return;
    }
    QPointer<SteamAccountGuard> self(this);
    steamDir(context, [self, snapshot, context, done](std::optional<QString> dir) {
        if (!self) return;
        if (!dir) return done(false);
        const QString steam = *dir;
        self->stopSteam(context, [self, snapshot, steam, context, done] {
            if (!self) return;
            if (!writeSteamSignIn(snapshot, self->placesIn(steam), self->deps_.files,
                                  self->deps_.protection))
                return done(false);
            self->run(QStringLiteral("reg"),
                      argsOf(steamreg::setAutoLoginUser(snapshot.account.toStdWString())), kRegMs,
                      context, [self, context, done](const ProcessResult& first) {
                          if (!self) return;
                          if (!ranOk(first)) return done(false);
                          self->run(QStringLiteral("reg"),
                                    argsOf(steamreg::setRememberPassword(true)), kRegMs, context,
                                    [done](const ProcessResult& second) { done(ranOk(second)); });
                      });
        });
    });
}

void SteamAccountGuard::status(QObject* context, std::function<void(SteamStatus)> done) {
    QPointer<SteamAccountGuard> self(this);
    steamDir(context, [self, context, done](std::optional<QString> dir) {
        if (!self) return;
        if (!dir) return done(SteamStatus::none());
        const QString steam = *dir;
        self->isSteamRunning(context, [self, steam, context, done](bool running) {
            if (!self) return;
            self->regValue(
                kActiveKey, QStringLiteral("ActiveUser"), context,
                [self, steam, running, context, done](std::optional<QString> active) {
                    if (!self) return;
                    bool signedIn = false;
                    if (running && active) signedIn = regNumber(*active).value_or(0) != 0;
                    self->regValue(
                        kSteamKey, QStringLiteral("AutoLoginUser"), context,
                        [self, steam, running, signedIn, done](std::optional<QString> autoUser) {
                            if (!self) return;
                            SteamStatus s;
                            s.installed = true;
                            s.running = running;
                            s.signedIn = signedIn;
                            const QString users = self->placesIn(steam).usersFile();
                            if (self->deps_.files.isFile(users))
                                if (auto text = self->deps_.files.readUtf8(users))
                                    s.account = mostRecentSteamUser(*text);
                            if (!signedIn)
                                s.account.reset();
                            else if (!s.account)
                                s.account = autoUser;
                            s.autoLogin = autoUser.has_value();
                            done(s);
                        });
                });
        });
    });
}

}  // namespace quillarene
