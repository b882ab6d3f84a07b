#include "game_share/library/app_launcher.h"

#include "game_share/library/game_share_texts.h"
#include "game_share/library/powershell.h"
#include "game_share/library/windows_admin.h"

namespace quillarene {
namespace {

AppLauncher::Start directStart(ProgramStarter& starter) {
    return [&starter](const QString& program, const QStringList& arguments,
                      const std::optional<QString>& workingDirectory, QObject* context,
                      ProgramStarter::Started done) {
        starter.start(program, arguments, workingDirectory, context, std::move(done));
    };
}

AppLauncher::Start elevatedStart(ProgramStarter& starter) {
    return [&starter](const QString& program, const QStringList& arguments,
                      const std::optional<QString>& workingDirectory, QObject* context,
                      ProgramStarter::Started done) {
        // PowerShell shows the elevation prompt and waits for the elevated program, so its own
        // exit is the program's.
        starter.start(QStringLiteral("powershell.exe"),
                      AppLauncher::elevatedArguments(program, arguments, workingDirectory),
                      std::nullopt, context, std::move(done));
    };
}

bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

AppLauncher::AppLauncher(ProgramStarter& starter, IsAdmin isAdmin)
    : AppLauncher(directStart(starter), elevatedStart(starter),
                  isAdmin ? std::move(isAdmin) : IsAdmin(&windowsUserIsAdmin)) {}

AppLauncher::AppLauncher(Start start, Start startElevated, IsAdmin isAdmin)
    : start_(std::move(start)),
      startElevated_(std::move(startElevated)),
      isAdmin_(std::move(isAdmin)) {}

const QStringList& AppLauncher::allowedSchemes() {
    static const QStringList schemes = {
        QStringLiteral("steam"),     QStringLiteral("http"),
        QStringLiteral("https"),     QStringLiteral("com.epicgames.launcher"),
        QStringLiteral("uplay"),     QStringLiteral("goggalaxy"),
        QStringLiteral("battlenet"), QStringLiteral("origin2"),
        QStringLiteral("link2ea"),   QStringLiteral("riotclient"),
    };
    return schemes;
}

bool AppLauncher::isSafeAddress(const QString& address) {
    const bool quoted = address.contains(u' ');
    for (const QChar c : address) {
        // A double quote would end the quoting early; a tab, a line break or another space
        // could split the command on its way through cmd.
        if (c == u'"' || (c.isSpace() && c != u' ') || c.category() == QChar::Other_Control)
            return false;
        // Between double quotes cmd still expands %name% (and !name!), and no caret there
        // stops it.
        if (quoted && (c == u'%' || c == u'!')) return false;
    }
    return true;
}

QString AppLauncher::cmdEscape(const QString& address) {
    // Escaped this way, cmd hands the address to "start" as it was: "&" cannot end the
    // command, and "^%" keeps "%name%" from being expanded before the caret is removed.
    static const QString special = QStringLiteral("^&|<>()%!");
    QString out;
    out.reserve(address.size() + 8);
    for (const QChar c : address) {
        if (special.contains(c)) out += u'^';
        out += c;
    }
    return out;
}

QString AppLauncher::startArgument(const QString& address) {
    // Between double quotes cmd takes & | < > ( ) ^ as they are: a caret there would stay in
    // the address.
    return address.contains(u' ') ? address : cmdEscape(address);
}

QString AppLauncher::elevatedScript(const QString& program, const QStringList& arguments,
                                    const std::optional<QString>& workingDirectory) {
    QString script =
        QStringLiteral("$ErrorActionPreference = 'Stop'; $p = Start-Process -FilePath ") +
        psLiteral(program);
    if (!arguments.isEmpty()) {
        // Start-Process joins an argument array with bare spaces, which splits an argument
        // holding a space; one command line quoted the Windows way keeps each one whole.
        script += QStringLiteral(" -ArgumentList ") + psLiteral(windowsCommandLine(arguments));
    }
    if (!isBlank(workingDirectory))
        script += QStringLiteral(" -WorkingDirectory ") + psLiteral(*workingDirectory);
    script += QStringLiteral(" -Verb RunAs -PassThru; $p.WaitForExit(); exit $p.ExitCode");
    return script;
}

QStringList AppLauncher::elevatedArguments(const QString& program, const QStringList& arguments,
                                           const std::optional<QString>& workingDirectory) {
    return {QStringLiteral("-NoProfile"),
            QStringLiteral("-NonInteractive"),
            QStringLiteral("-WindowStyle"),
            QStringLiteral("Hidden"),
            QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"),
            QStringLiteral("-EncodedCommand"),
            psEncode(elevatedScript(program, arguments, workingDirectory))};
}

bool AppLauncher::runsElevated(const LaunchItem& item, bool adminForAll, const IsAdmin& isAdmin) {
    if (!adminForAll && !item.runAsAdmin) return false;
    return isAdmin && isAdmin();
}

void AppLauncher::launch(const LaunchItem& item, bool adminForAll, QObject* context,
                         Done done) const {
    const auto fail = [&](const QString& text) {
        if (done) done(LaunchOutcome{text, nullptr});
    };
    const QString t = item.target.trimmed();
    const QString name = item.name;

    if (hasUriScheme(t)) {
        const QString scheme = t.left(t.indexOf(QLatin1String("://"))).toLower();
        if (!allowedSchemes().contains(scheme)) return fail(game_texts::kAddressNotAllowed);
        if (!isSafeAddress(t)) return fail(game_texts::kAddressUnsafe);
        start_(QStringLiteral("cmd"),
               {QStringLiteral("/c"), QStringLiteral("start"), QString(), startArgument(t)},
               std::nullopt, context, [done, name](std::shared_ptr<StartedProcess> process) {
                   if (!done) return;
                   if (!process) return done(LaunchOutcome{game_texts::notFound(name), nullptr});
                   done(LaunchOutcome{std::nullopt, nullptr});
               });
        return;
    }

    static const QString forbidden = QStringLiteral("&|<>^%");
    for (const QChar c : t)
        if (forbidden.contains(c)) return fail(game_texts::kBadProgramPath);

    const QChar sep = t.contains(u'\\') ? u'\\' : u'/';
    std::optional<QString> workDir;
    if (!isBlank(item.workDir)) {
        workDir = item.workDir;
    } else {
        const qsizetype cut = t.lastIndexOf(sep);
        if (cut >= 0) workDir = t.left(cut);
    }

    const bool elevated = runsElevated(item, adminForAll, isAdmin_);
    const Start& start = elevated ? startElevated_ : start_;
    start(t, splitArgs(item.args), workDir, context,
          [done, name](std::shared_ptr<StartedProcess> process) {
              if (!done) return;
              if (!process) return done(LaunchOutcome{game_texts::notFound(name), nullptr});
              done(LaunchOutcome{std::nullopt, std::move(process)});
          });
}

}  // namespace quillarene
