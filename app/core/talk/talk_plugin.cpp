/*
 * Finds the talk companion on the PC and starts it with the path of a session file as argument, so
 * the tokens themselves stay off the command line. launch looks for the executable and, outside
 * developer mode, runs taskkill and waits a short pause before it goes on. startCompanion then
 * writes the file, sets its timed removal and starts the program. The asynchronous steps check
 * again that the objects they need still live. removeSessionFiles works by file name alone, so it
 * also clears files whose timer died with an earlier run.
 */
#include "core/talk/talk_plugin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

#include <openssl/rand.h>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/process_runner.h"
#include "core/runtime/core_texts.h"
#include "game_share/library/program_starter.h"
#include "game_share/pc_files.h"

namespace quillarene {
namespace {

// Eight random bytes give 16 hex digits after the prefix. isSessionFileName must keep accepting
// this form, or removeSessionFiles would leave the file behind.
QString newSessionFileName() {
    QByteArray nonce(8, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), static_cast<int>(nonce.size()));
    return QStringLiteral("talk-session-") + QString::fromLatin1(nonce.toHex()) +
           QStringLiteral(".json");
}

}  // namespace

std::optional<QString> locateTalkExe(const PcFiles& files) {
    const std::pair<const char*, QStringList> folders[] = {
        {"LOCALAPPDATA", {QStringLiteral("Programs"), QStringLiteral("Quillarene Talk")}},
        {"ProgramFiles", {QStringLiteral("Quillarene Talk")}},
        {"ProgramFiles(x86)", {QStringLiteral("Quillarene Talk")}},
    };
    for (const auto& [variable, folder] : folders) {
        const std::optional<QString> base = files.env(QString::fromLatin1(variable));
        if (!base) continue;
        // The parts are added one by one: LOCALAPPDATA, then Programs, then Quillarene Talk, then
        // the executable's name.
        QString exe = *base;
        for (const QString& part : folder) exe = PcFiles::join(exe, part);
        exe = PcFiles::join(exe, TalkPlugin::kExeName);
        if (files.isFile(exe)) return exe;
    }
    return std::nullopt;
}

TalkPlugin::TalkPlugin(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

std::optional<QString> TalkPlugin::locate() const { return locateTalkExe(deps_.files()); }

bool TalkPlugin::isSessionFileName(const QString& name) {
    // The whole name must match, and the hex part may be absent: talk-session.json and
    // talk-session-12ab.json pass, talk-session-x.json does not.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("talk-session(-[0-9a-f]+)?\\.json")));
    return re.match(name).hasMatch();
}

void TalkPlugin::removeSessionFiles() const {
    const QDir dir(deps_.dataDir());
    // The wildcard is wider than the names written here (talk-sessions.json fits it too), so each
    // hit is checked again before it is deleted.
    for (const QString& name : dir.entryList({QStringLiteral("talk-session*.json")}, QDir::Files))
        if (isSessionFileName(name)) QFile::remove(dir.filePath(name));
}

void TalkPlugin::launch(const QString& accessToken, const QString& refreshToken, QObject* context,
                        std::function<void(std::optional<QString>)> done) {
    const std::optional<QString> exe = locate();
    if (!exe) {
        // Reported through the clock, so the caller's done does not run inside this call.
        deps_.clock.callLater(0, context, [done] { done(texts::talkNotInstalled); });
        return;
    }
    // Developer mode skips taskkill, so a companion that already runs is left alone.
    if (deps_.developer) return startCompanion(*exe, accessToken, refreshToken, context, done);
    QPointer<TalkPlugin> self(this);
    QPointer<QObject> guard(context);
    // A null guard alone cannot tell a context that was destroyed from one never given. Without a
    // context the launch goes on; with a destroyed one it stops and done is not called.
    const bool hadContext = context != nullptr;
    // Only one companion runs; there may be none to end, so the answer is not looked at.
    deps_.runner.run(QStringLiteral("taskkill"),
                     {QStringLiteral("/F"), QStringLiteral("/IM"), kExeName}, kTaskkillTimeoutMs,
                     this,
                     [self, guard, hadContext, exe = *exe, accessToken, refreshToken,
                      done](const ProcessResult&) {
                         if (!self || (hadContext && !guard)) return;
                         self->deps_.clock.callLater(
                             kAfterTaskkillMs, self,
                             [self, guard, hadContext, exe, accessToken, refreshToken, done] {
                                 // Checked a second time because either object can go away during
                                 // the pause.
                                 if (!self || (hadContext && !guard)) return;
                                 self->startCompanion(exe, accessToken, refreshToken, guard, done);
                             });
                     });
}

void TalkPlugin::startCompanion(const QString& exe, const QString& accessToken,
                                const QString& refreshToken, QObject* context,
                                std::function<void(std::optional<QString>)> done) {
    const QString dataDir = deps_.dataDir();
    // The path is absolute because the companion is started in its own folder, where a relative
    // one would point elsewhere.
    const QString sessionFile =
        QDir::toNativeSeparators(QDir(dataDir).absoluteFilePath(newSessionFileName()));
    QJsonObject tokens;
    tokens.insert(QStringLiteral("a"), accessToken);
    tokens.insert(QStringLiteral("r"), refreshToken);
    // mkpath also succeeds when the folder is already there; an empty result from
    // writeFileAtomically means the file was written.
    if (!QDir().mkpath(dataDir) ||
        !writeFileAtomically(sessionFile, QJsonDocument(tokens).toJson(QJsonDocument::Compact))
             .isEmpty()) {
        QFile::remove(sessionFile);
        deps_.clock.callLater(0, context, [done] { done(texts::talkLaunchFailed); });
        return;
    }
    // The companion reads the file at its start; whatever happens, it goes after its life.
    deps_.clock.callLater(deps_.sessionFileLifeMs, this,
                          [sessionFile] { QFile::remove(sessionFile); });
    const QString program = deps_.files().toLocal(exe);
    // The working folder comes from the converted path, so it matches the program that is started.
    const QString folder = QDir::toNativeSeparators(QFileInfo(program).absolutePath());
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    deps_.starter.start(
        program, {QStringLiteral("--agent-session=") + sessionFile}, folder, this,
        [guard, hadContext, sessionFile, done](const std::shared_ptr<StartedProcess>& process) {
            // With no process nobody will read the file, so it goes now rather than at the timer.
            // This stands before the context check so that the tokens are removed even when nobody
            // waits for the answer.
            if (!process) QFile::remove(sessionFile);
            if (hadContext && !guard) return;
            done(process ? std::nullopt : std::optional<QString>(texts::talkLaunchFailed));
        });
}

}  // namespace quillarene
