#include "core/steam/session_cleaner.h"

#include <QPointer>

#include "base/clock.h"
#include "core/runtime/bounded_run.h"

namespace quillarene {
namespace {

// The names of the agent's own programs among the protected ones.
const QStringList kAgentNames = {QStringLiteral("quillarene_agent.exe"),
                                 QStringLiteral("quillarene_agent_helper.exe")};
// The hub's program lives in neither folder; its name alone spares it, as before.
const QString kHubName = QStringLiteral("quillarene_hub.exe");

// The folder as a lower-case prefix ending in one backslash; empty when unknown.
QString folderPrefix(QString dir) {
    dir = dir.trimmed();
    dir.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (dir.endsWith(QLatin1Char('\\'))) dir.chop(1);
    if (dir.isEmpty()) return {};
    return dir.toLower() + QLatin1Char('\\');
}

bool lies(const QString& path, const QString& prefix) {
    if (prefix.isEmpty()) return false;
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Windows may answer in the \\?\ form.
    if (p.startsWith(QLatin1String("\\\\?\\"))) p = p.mid(4);
    return p.toLower().startsWith(prefix);
}

}  // namespace

const QStringList& SessionCleaner::protectedNames() {
    static const QStringList names = {"system",
                                      "registry",
                                      "idle",
                                      "system idle process",
                                      "memory compression",
                                      "smss.exe",
                                      "csrss.exe",
                                      "wininit.exe",
                                      "winlogon.exe",
                                      "services.exe",
                                      "lsass.exe",
                                      "lsm.exe",
                                      "svchost.exe",
                                      "dwm.exe",
                                      "explorer.exe",
                                      "sihost.exe",
                                      "taskhostw.exe",
                                      "ctfmon.exe",
                                      "fontdrvhost.exe",
                                      "runtimebroker.exe",
                                      "searchhost.exe",
                                      "searchapp.exe",
                                      "searchindexer.exe",
                                      "startmenuexperiencehost.exe",
                                      "shellexperiencehost.exe",
                                      "textinputhost.exe",
                                      "applicationframehost.exe",
                                      "systemsettings.exe",
                                      "conhost.exe",
                                      "wmiprvse.exe",
                                      "audiodg.exe",
                                      "dllhost.exe",
                                      "smartscreen.exe",
                                      "securityhealthsystray.exe",
                                      "securityhealthservice.exe",
                                      "spoolsv.exe",
                                      "wudfhost.exe",
                                      "msmpeng.exe",
                                      "nissrv.exe",
                                      "lockapp.exe",
                                      "logonui.exe",
                                      "userinit.exe",
                                      "quillarene_agent.exe",
                                      "quillarene_agent_helper.exe",
                                      "quillarene_hub.exe"};
    return names;
}

QStringList tasklistFields(const QString& line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    if (fields.isEmpty() && field.isEmpty()) return {};
    fields << field;
    return fields;
}

QList<ProcInfo> parseTasklist(const QString& output) {
    QList<ProcInfo> rows;
    for (QString line : output.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QStringList f = tasklistFields(line);
        if (f.size() < 7) continue;
        bool ok = false;
        const qint64 pid = f.at(1).toLongLong(&ok, 10);
        if (!ok) continue;
        rows << ProcInfo{f.at(0), pid, f.at(6)};
    }
    return rows;
}

SessionCleaner::SessionCleaner(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), user_(deps_.user.value_or(QString())) {
    for (const QString& name : deps_.keep) keep_.insert(name.toLower());
}

bool SessionCleaner::spared(const ProcInfo& row) const {
    const QString name = row.image.toLower();
    if (keep_.contains(name)) return true;
    if (!protectedNames().contains(name)) return false;
    // A protected name counts only where the real program lives; a customer's program that
    // merely borrows the name is ended. A path Windows does not tell keeps the name's word.
    if (name == kHubName) return true;
    const auto path = deps_.images.imagePath(row.pid);
    if (!path) return true;
    if (kAgentNames.contains(name)) return lies(*path, folderPrefix(deps_.agentDir));
    return lies(*path, folderPrefix(deps_.windowsDir));
}

QList<ProcInfo> SessionCleaner::choose(const QList<ProcInfo>& rows, qint64 ownPid) const {
    QList<ProcInfo> chosen;
    if (user_.isEmpty()) return chosen;
    const QString user = user_.toLower();
    const QString suffix = QLatin1Char('\\') + user;
    for (const ProcInfo& row : rows) {
        if (row.pid == ownPid || row.pid <= 4) continue;
        const std::optional<QString> told =
            deps_.owners ? deps_.owners->owner(row.pid) : std::nullopt;
        const QString owner = told.value_or(row.user).toLower();
        if (owner != user && !owner.endsWith(suffix)) continue;
        if (spared(row)) continue;
        chosen << row;
    }
    return chosen;
}

void SessionCleaner::clean(qint64 ownPid, QObject* context,
                           std::function<void(std::optional<int>)> done) {
    QPointer<SessionCleaner> self(this);
    auto list = [self, ownPid, context, done] {
        if (!self) return;
        runBounded(self->deps_.runner, self->deps_.clock, QStringLiteral("tasklist"),
                   {QStringLiteral("/V"), QStringLiteral("/FO"), QStringLiteral("CSV"),
                    QStringLiteral("/NH")},
                   kTasklistMs, context, [self, ownPid, context, done](const ProcessResult& r) {
                       if (!self) return;
                       if (!ranToEnd(r)) return done(std::nullopt);
                       if (r.exitCode != 0) return done(0);
                       const QString listed =
                           self->deps_.runner.text(r.output, OutputEncoding::ConsoleCodePage);
                       self->killFrom(self->choose(parseTasklist(listed), ownPid), 0, 0, context,
                                      done);
                   });
    };
    auto grace = [self, context, list] {
        if (self) self->deps_.clock.callLater(self->deps_.graceMs, context, list);
    };
    if (!deps_.steamExe) return grace();
    deps_.steamExe(context, [self, context, grace](std::optional<QString> exe) {
        if (!self) return;
        // Without a Steam folder there is nothing to ask; never a bare name on the search path.
        if (!exe) return grace();
        runBounded(self->deps_.runner, self->deps_.clock, *exe, {QStringLiteral("-shutdown")},
                   kSteamExeMs, context, [grace](const ProcessResult&) { grace(); });
    });
}

void SessionCleaner::killFrom(QList<ProcInfo> rows, int index, int ended, QObject* context,
                              std::function<void(std::optional<int>)> done) {
    if (index >= rows.size()) return done(ended);
    QPointer<SessionCleaner> self(this);
    const qint64 pid = rows.at(index).pid;
    runBounded(deps_.runner, deps_.clock, QStringLiteral("taskkill"),
               {QStringLiteral("/PID"), QString::number(pid), QStringLiteral("/F")}, kTaskkillMs,
               context, [self, rows, index, ended, context, done](const ProcessResult& r) {
                   if (!self) return;
                   self->killFrom(rows, index + 1, ended + (ranOk(r) ? 1 : 0), context, done);
               });
}

}  // namespace quillarene
