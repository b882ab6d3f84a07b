#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "game_share/library/launch_item.h"
#include "game_share/library/program_starter.h"

namespace quillarene {

// The end of one launch: a Persian error text for the customer, or success with the started
// process (none for an address opened through the shell).
struct LaunchOutcome {
    std::optional<QString> error;
    std::shared_ptr<StartedProcess> process;
};

// Starts launch items: directly, elevated, or through a launcher address.
class AppLauncher {
public:
    using Start = std::function<void(const QString& program, const QStringList& arguments,
                                     const std::optional<QString>& workingDirectory,
                                     QObject* context, ProgramStarter::Started done)>;
    using IsAdmin = std::function<bool()>;
    using Done = std::function<void(const LaunchOutcome&)>;

    // start and startElevated default to starter (directly, and elevated through PowerShell
    // started by it); isAdmin defaults to windowsUserIsAdmin.
    explicit AppLauncher(ProgramStarter& starter, IsAdmin isAdmin = {});
    AppLauncher(Start start, Start startElevated, IsAdmin isAdmin);

    // adminForAll is the cafe's runAdminAll policy flag. done runs once, asynchronously or
    // at once for an item that is refused.
    void launch(const LaunchItem& item, bool adminForAll, QObject* context, Done done) const;

    // Whether a launch of item runs elevated; isAdmin is asked only when elevation is wanted.
    static bool runsElevated(const LaunchItem& item, bool adminForAll, const IsAdmin& isAdmin);

    // The schemes a launcher address may use.
    static const QStringList& allowedSchemes();
    // An address that cmd's "start" can take whole: no double quote, no control character,
    // no white space but the plain space, and, where it holds a space, no "%" or "!".
    static bool isSafeAddress(const QString& address);
    // The address with cmd's control characters escaped by "^".
    static QString cmdEscape(const QString& address);
    // The last argument of "cmd /c start": an address holding a space goes as it is, and the
    // starter, which quotes every argument with a space, hands it to cmd in double quotes.
    static QString startArgument(const QString& address);

    // The PowerShell script that starts program elevated and waits for it.
    static QString elevatedScript(const QString& program, const QStringList& arguments,
                                  const std::optional<QString>& workingDirectory);
    // powershell.exe's arguments for that script.
    static QStringList elevatedArguments(const QString& program, const QStringList& arguments,
                                         const std::optional<QString>& workingDirectory);

private:
    Start start_;
    Start startElevated_;
    IsAdmin isAdmin_;
};

}  // namespace quillarene
