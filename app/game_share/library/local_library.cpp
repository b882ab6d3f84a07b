/*
 * Finds games and programs installed on the PC and extracts their icons. Epic manifests are read
 * directly, GOG, Ubisoft and uninstall entries come from the registry, and Start Menu and desktop
 * shortcuts come from a PowerShell script. Free functions turn the raw text or records into items,
 * while LocalLibrary fetches the input and chains the asynchronous steps. A scan gathers the
 * sources in a fixed order and then merges duplicates, where order and kind decide which item
 * stays. Icon extraction is a separate step that takes the finished items and writes PNG files
 * named after their ids.
 */
#include "game_share/library/local_library.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>

#include "base/text_match.h"
#include "game_share/library/powershell.h"

namespace quillarene {
namespace {

using RE = QRegularExpression;
constexpr auto kCi = RE::CaseInsensitiveOption;

// Applied to both the shortcut's name and its target file. Alternatives without \b or $ also match
// inside longer words, so a short addition here can drop unrelated programs.
const RE& shortcutNoise() {
    static const RE re(
        QStringLiteral("uninstall|unins\\d*|remove|repair|setup|installer|update(r)?\\b|readme|"
                       "read me|help|manual|licen[cs]e|support|web ?site|homepage|crash|report|"
                       "redistrib|vc_?redist|directx|release notes|changelog|documentation|eula|"
                       "\\.url$|فایل راهنما"),
        kCi);
    return re;
}

// Publishers register their launchers and support tools beside their games, so an uninstall entry
// that passes gamePublishers is still tested against this by display name.
const RE& launcherNoise() {
    static const RE re(
        QStringLiteral("launcher|redistributable|runtime|framework|driver|vc_?redist|directx|"
                       "anti-?cheat|easyanticheat|battleye|updater|uninstall|setup|installer|sdk|"
                       "crash|support|helper|service|overlay|\\bEA app\\b|EA Desktop|\\bOrigin\\b|"
                       "Battle\\.net|Ubisoft Connect|GOG GALAXY|Rockstar Games Launcher|"
                       "Riot Client|Bethesda\\.net"),
        kCi);
    return re;
}

// Short names carry \b on both sides: without it "EA" would match inside "Realtek".
const RE& gamePublishers() {
    static const RE re(
        QStringLiteral(
            "electronic arts|\\bEA\\b|blizzard|riot games|rockstar|bethesda|activision|take-two|"
            "\\b2K\\b|wargaming|square enix|capcom|\\bsega\\b|bandai|konami|paradox|cd projekt|"
            "gaijin|mihoyo|hoyoverse|innersloth|ubisoft|epic games|gog|valve|krafton|pubg|nexon|"
            "netmarble|riot|supercell|devolver|team17|focus (home|entertainment)|warner bros|"
            "embracer|thq|deep silver|techland|remedy|io interactive|larian|obsidian|bioware|"
            "respawn|dice|crytek|treyarch"),
        kCi);
    return re;
}

const RE& uninstallerName() {
    static const RE re(QStringLiteral("unins|uninstall|setup|install"), kCi);
    return re;
}

// Compared with a lower-cased file name as a whole, so entries have to be lower case and a longer
// name that contains one is not blocked.
const QSet<QString>& shortcutBlockList() {
    static const QSet<QString> names = {
        "cmd.exe",
        "powershell.exe",
        "pwsh.exe",
        "powershell_ise.exe",
        "regedit.exe",
        "regedt32.exe",
        "mmc.exe",
        "taskmgr.exe",
        "control.exe",
        "explorer.exe",
        "msconfig.exe",
        "wt.exe",
        "wsl.exe",
        "bash.exe",
        "cscript.exe",
        "wscript.exe",
        "mshta.exe",
        "rundll32.exe",
        "regsvr32.exe",
        "services.msc",
        "eventvwr.exe",
        "compmgmt.msc",
        "diskmgmt.msc",
        "devmgmt.msc",
        "gpedit.msc",
        "secpol.msc",
        "lusrmgr.msc",
        "perfmon.exe",
        "resmon.exe",
        "cleanmgr.exe",
        "msiexec.exe",
        "sc.exe",
        "net.exe",
        "netsh.exe",
        "schtasks.exe",
        "taskkill.exe",
        "diskpart.exe",
        "bcdedit.exe",
        "sysdm.cpl",
        "systempropertiesadvanced.exe",
        "quillarene_agent.exe",
        "quillarene_hub.exe",
        "quillarene_launcher.exe",
        "agent_updater.exe",
        "git-bash.exe",
        "git-cmd.exe",
        "sh.exe",
        "python.exe",
        "pythonw.exe",
        "py.exe",
        "node.exe",
        "ruby.exe",
        "perl.exe",
        "java.exe",
        "javaw.exe",
        "windowsterminal.exe",
        "conhost.exe",
        "idle.exe",
        "putty.exe",
        "psftp.exe",
        "pscp.exe",
        "plink.exe",
        "puttygen.exe",
        "pageant.exe",
        "anydesk.exe",
        "teamviewer.exe",
        "docker desktop.exe",
        "vmcreate.exe",
        "vmconnect.exe",
        "virtualbox.exe",
        "vmware.exe",
        "hyper-v manager.exe",
        "appcertui.exe",
        "partassist.exe",
        "diskgenius.exe",
    };
    return names;
}

// Without a backslash lastIndexOf gives -1, so mid(0) returns the whole text.
QString afterLastBackslash(const QString& path) { return path.mid(path.lastIndexOf(u'\\') + 1); }

bool endsWithExe(const QString& text) {
    return text.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
}

// A missing field, a null and an empty string all come out as an empty text, which the callers
// test with isEmpty.
QString textOf(const QJsonObject& o, const char* key) {
    return jsonTextForm(o.value(QLatin1String(key))).value_or(QString());
}

// encodeURIComponent: every UTF-8 byte but letters, digits and -_.!~*'() as %XX.
QString uriComponent(const QString& text) {
    // Letters, digits and -._~ are left alone by toPercentEncoding itself; the argument adds the
    // remaining exceptions.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("!*'()"));
}

LaunchItem localItem(QString id, QString name, QString target, QString kind, QString cat) {
    LaunchItem item;
    item.id = std::move(id);
    item.name = std::move(name);
    item.target = std::move(target);
    item.kind = std::move(kind);
    item.cat = std::move(cat);
    return item;
}

}  // namespace

QString epicLaunchUri(const QString& catalogNamespace, const QString& catalogItemId,
                      const QString& appName) {
    const QString tail = QStringLiteral("?action=launch&silent=true");
    // The full form joins three parts with an encoded colon: namespace a, item b and app C give
    // apps/a%3Ab%3AC. If the namespace or the item id is missing, the app name stands alone.
    if (!catalogNamespace.isEmpty() && !catalogItemId.isEmpty()) {
        return QStringLiteral("com.epicgames.launcher://apps/") + uriComponent(catalogNamespace) +
               QStringLiteral("%3A") + uriComponent(catalogItemId) + QStringLiteral("%3A") +
               uriComponent(appName) + tail;
    }
    return QStringLiteral("com.epicgames.launcher://apps/") + uriComponent(appName) + tail;
}

// Nothing is returned for text that is not a JSON object, for an entry without a name, for an
// unfinished install and for an entry that is not a game of its own.
std::optional<LaunchItem> epicItem(const QString& manifestText) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(manifestText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();

    const QString displayName = textOf(o, "DisplayName").trimmed();
    const QString appName = textOf(o, "AppName");
    if (displayName.isEmpty() || appName.isEmpty()) return std::nullopt;
    if (o.value(QLatin1String("bIsIncompleteInstall")) == QJsonValue(true)) return std::nullopt;
    // An add-on names another app as its main game and is left out. A manifest without this field
    // counts as its own main game.
    const auto mainApp = jsonTextForm(o.value(QLatin1String("MainGameAppName")));
    if (mainApp.value_or(appName) != appName) return std::nullopt;
    const QJsonValue categories = o.value(QLatin1String("AppCategories"));
    // A missing or empty category list is accepted; a filled one must contain "games".
    if (categories.isArray() && !categories.toArray().isEmpty() &&
        !categories.toArray().contains(QJsonValue(QStringLiteral("games"))))
        return std::nullopt;

    const QString location = textOf(o, "InstallLocation");
    QString executable = textOf(o, "LaunchExecutable");
    executable.replace(u'/', u'\\');

    LaunchItem item =
        localItem(QStringLiteral("local:epic:") + appName, displayName,
                  epicLaunchUri(textOf(o, "CatalogNamespace"), textOf(o, "CatalogItemId"), appName),
                  QStringLiteral("epic"), QStringLiteral("game"));
    // The target is a URI, so exePath is what lets mergeLocalItems recognise a shortcut to the
    // same game and extractIcons find an icon.
    if (!location.isEmpty() && !executable.isEmpty()) item.exePath = location + u'\\' + executable;
    if (!location.isEmpty()) item.installPath = location;
    return item;
}

QList<LaunchItem> gogItemsFrom(const QList<RegRecord>& records) {
    QList<LaunchItem> items;
    for (const RegRecord& r : records) {
        // Name and id are each looked up under two spellings; the id falls back to the last
        // segment of the registry key.
        const QString name = r.has("gameName") ? r.value("gameName") : r.value("GAMENAME");
        if (name.isEmpty()) continue;
        const QString gameId = r.has("gameID")   ? r.value("gameID")
                               : r.has("GAMEID") ? r.value("GAMEID")
                                                 : r.lastSegment();
        QString target = r.value("launchCommand");
        // A launch command takes precedence; path and exe are joined when it is empty.
        if (target.isEmpty() && r.has("path") && r.has("exe")) {
            target = r.value("path") + u'\\' + r.value("exe");
            // A path that ends in a backslash would give C:\G\\g.exe; collapsing the pair gives
            // C:\G\g.exe, the spelling a shortcut to the same program is likely to have, so the
            // two can merge.
            while (target.contains(QLatin1String("\\\\")))
                target.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        }
        if (target.isEmpty()) continue;
        LaunchItem item = localItem(QStringLiteral("local:gog:") + gameId, name, target,
                                    QStringLiteral("gog"), QStringLiteral("game"));
        item.exePath = target;
        // The working directory falls back to the game's folder, and stays unset if neither value
        // exists.
        if (r.has("workingDir"))
            item.workDir = r.value("workingDir");
        else if (r.has("path"))
            item.workDir = r.value("path");
        items << item;
    }
    return items;
}

// These records supply an install id and a folder but no executable, so the name is taken from the
// folder and exePath stays unset. mergeLocalItems then keys these items by id.
QList<LaunchItem> ubisoftItemsFrom(const QList<RegRecord>& records) {
    static const RE underscores(QStringLiteral("_+"));
    static const RE blanks(QStringLiteral("\\s+"));
    QList<LaunchItem> items;
    for (const RegRecord& r : records) {
        const QString installId = r.lastSegment();
        // The key's last segment becomes part of the launch URI, so a segment that is not a
        // decimal number is skipped.
        if (!isSignedDecimal(installId)) continue;
        QString dir = r.value("InstallDir");
        if (dir.isEmpty()) continue;
        dir.replace(u'/', u'\\');
        while (dir.endsWith(u'\\')) dir.chop(1);
        // D:/Games/Far_Cry__5/ has become D:\Games\Far_Cry__5 by now. The last folder is
        // Far_Cry__5, and each run of underscores turns into one space: Far Cry 5.
        QString name = afterLastBackslash(dir);
        name.replace(underscores, QStringLiteral(" "));
        name.replace(blanks, QStringLiteral(" "));
        name = name.trimmed();
        if (name.isEmpty()) continue;
        items << localItem(QStringLiteral("local:ubisoft:") + installId, name,
                           QStringLiteral("uplay://launch/") + installId + QStringLiteral("/0"),
                           QStringLiteral("ubisoft"), QStringLiteral("game"));
    }
    return items;
}

// Strips quotes and a trailing icon index: "C:\Games\a.exe",0 gives C:\Games\a.exe.
QString displayIconExecutable(const QString& displayIcon) {
    static const RE iconIndex(QStringLiteral("^-?\\d+$"));
    QString exe = displayIcon.trimmed();
    exe.remove(u'"');
    const qsizetype comma = exe.lastIndexOf(u',');
    // Text after the last comma is cut off when it is a whole number, so the comma in C:\A,B\g.exe
    // stays part of the path.
    if (comma > 3 && iconIndex.match(exe.mid(comma + 1)).hasMatch()) exe = exe.left(comma);
    return exe;
}

// Uninstall entries cover all kinds of software, so an entry must have a known game publisher, a
// name that is not launcher noise, and an icon path that leads to an executable other than an
// uninstaller. The icon path then serves as the program to start.
QList<LaunchItem> uninstallItemsFrom(const QList<RegRecord>& records) {
    QList<LaunchItem> items;
    QSet<QString> taken;
    for (const RegRecord& r : records) {
        const QString name = r.value("DisplayName").trimmed();
        if (name.isEmpty()) continue;
        if (!gamePublishers().match(r.value("Publisher")).hasMatch()) continue;
        if (launcherNoise().match(name).hasMatch()) continue;
        const QString exe = displayIconExecutable(r.value("DisplayIcon"));
        if (!endsWithExe(exe)) continue;
        if (uninstallerName().match(afterLastBackslash(exe)).hasMatch()) continue;
        const QString key = exe.toLower();
        // The same program can be registered under several uninstall keys; the first record wins,
        // which makes the order of the keys matter.
        if (taken.contains(key)) continue;
        taken.insert(key);

        // There is no store id here, so the id comes from the path. fnv1aHex lower-cases it, in
        // line with the key used for duplicates.
        LaunchItem item = localItem(QStringLiteral("local:game:") + fnv1aHex(exe), name, exe,
                                    QStringLiteral("game"), QStringLiteral("game"));
        item.exePath = exe;
        if (r.has("InstallLocation")) {
            QString dir = r.value("InstallLocation");
            dir.remove(u'"');
            item.workDir = dir;
        }
        items << item;
    }
    return items;
}

// The fragments are lower case and start and end with a backslash, so they match whole folder
// names: C:\Games\x.exe counts, C:\MyGames\x.exe does not.
bool looksLikeGameDir(const QString& path) {
    static const QStringList fragments = {
        QStringLiteral("\\steamapps\\common\\"), QStringLiteral("\\epic games\\"),
        QStringLiteral("\\gog galaxy\\games\\"), QStringLiteral("\\games\\"),
        QStringLiteral("\\riot games\\"),        QStringLiteral("\\ubisoft game launcher\\games\\"),
        QStringLiteral("\\origin games\\"),      QStringLiteral("\\ea games\\"),
        QStringLiteral("\\rockstar games\\"),
    };
    QString p = path.toLower();
    p.replace(u'/', u'\\');
    for (const QString& f : fragments)
        if (p.contains(f)) return true;
    return false;
}

// Accepts a .exe outside the Windows folder whose file is not on the block list and whose name and
// file show no installer or help wording.
bool isShortcutTarget(const QString& name, const QString& target, const QString& windowsDir) {
    const QString t = target.trimmed();
    if (t.isEmpty() || !endsWithExe(t)) return false;
    QString normal = t;
    normal.replace(u'/', u'\\');
    normal = normal.toLower();
    // The added backslash limits the test to the folder itself; without it C:\WindowsApps would be
    // excluded as well.
    if (normal.startsWith(windowsDir.toLower() + u'\\')) return false;
    const QString file = afterLastBackslash(normal);
    if (shortcutBlockList().contains(file)) return false;
    // Both are tested because either can give it away: a shortcut called "Remove X", or a harmless
    // name that leads to unins000.exe.
    if (shortcutNoise().match(name).hasMatch() || shortcutNoise().match(file).hasMatch())
        return false;
    return true;
}

// An empty list means that there are no shortcuts, and nothing means that the output could not be
// read.
std::optional<QList<LaunchItem>> shortcutItemsFrom(const QString& output,
                                                   const QString& windowsDir) {
    const QString trimmed = output.trimmed();
    if (trimmed.isEmpty()) return QList<LaunchItem>{};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // A lone JSON value that is no list or object gives no shortcuts; anything else that
        // does not parse fails the source.
        QJsonParseError wrapped;
        // QJsonDocument may refuse a bare value at the top level, so the text is tried again
        // inside a list: null becomes [null] and parses, while a cut-off [{ becomes [[{] and
        // fails.
        QJsonDocument::fromJson("[" + trimmed.toUtf8() + "]", &wrapped);
        if (wrapped.error == QJsonParseError::NoError) return QList<LaunchItem>{};
        return std::nullopt;
    }
    QJsonArray records;
    if (doc.isArray())
        records = doc.array();
    else if (doc.isObject())
        records.append(doc.object());

    QList<LaunchItem> items;
    // Maps a lower-cased target to its index in items. The indexes stay valid because items are
    // appended or replaced in place, never removed. On names of equal length the first one stays.
    QHash<QString, qsizetype> byTarget;
    for (const QJsonValue& v : records) {
        if (!v.isObject()) continue;
        const QJsonObject o = v.toObject();
        const QString n = textOf(o, "n").trimmed();
        const QString t = textOf(o, "t").trimmed();
        if (n.isEmpty() || !isShortcutTarget(n, t, windowsDir)) continue;

        // The id depends on the target alone, so it is the same whichever of several shortcuts to
        // one program is kept. Name, arguments and working directory come from the one that is
        // kept.
        LaunchItem item =
            localItem(QStringLiteral("local:app:") + fnv1aHex(t), n, t, QStringLiteral("app"),
                      looksLikeGameDir(t) ? QStringLiteral("game") : QStringLiteral("app"));
        item.args = textOf(o, "a");
        item.exePath = t;
        const QString w = textOf(o, "w");
        if (!w.isEmpty()) item.workDir = w;

        const QString key = t.toLower();
        const auto found = byTarget.constFind(key);
        if (found == byTarget.constEnd()) {
            byTarget.insert(key, items.size());
            items << item;
        } else if (items[*found].name.size() > n.size()) {
            items[*found] = item;  // the shortest name wins
        }
    }
    return items;
}

void sortByName(QList<LaunchItem>& items) {
    // Stable, so items whose names differ only in case keep the order they were merged in.
    std::stable_sort(items.begin(), items.end(), [](const LaunchItem& a, const LaunchItem& b) {
        return a.name.toLower() < b.name.toLower();
    });
}

// Works in two passes: the first drops repeated ids, the second joins items that start the same
// program. An Epic item with exePath C:\G\g.exe and a shortcut to c:\g\G.exe share a key, and the
// Epic item stays.
QList<LaunchItem> mergeLocalItems(const QList<LaunchItem>& items) {
    QList<LaunchItem> unique;
    QSet<QString> ids;
    for (const LaunchItem& item : items) {
        if (ids.contains(item.id)) continue;
        ids.insert(item.id);
        unique << item;
    }

    QList<LaunchItem> merged;
    QHash<QString, qsizetype> byProgram;
    for (const LaunchItem& item : unique) {
        QString key = item.exePath.value_or(item.target).toLower();
        // A key that does not end in .exe, such as a launch URI, gives no program to compare, so
        // the id is used and the item stays separate.
        if (!key.endsWith(QLatin1String(".exe"))) key = item.id;
        const auto found = byProgram.constFind(key);
        if (found == byProgram.constEnd()) {
            byProgram.insert(key, merged.size());
            merged << item;
        } else if (merged[*found].kind == QLatin1String("app") &&
                   item.kind != QLatin1String("app")) {
            // A store item replaces a plain shortcut; between two store items the first stays. The
            // scan adds shortcuts last, so this matters for lists in another order.
            merged[*found] = item;
        }
    }
    sortByName(merged);
    return merged;
}

// The id becomes a file name, and its colons are not allowed in one on Windows: local:epic:Abc
// gives local_epic_Abc. iconPathFor and the icon script's jobs both use this, so they agree on the
// file.
QString iconFileId(const QString& id) {
    QString out = id;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                          (u >= '0' && u <= '9') || u == '_' || u == '.' || u == '-';
        if (!keep) c = u'_';
    }
    return out;
}

// Prints one JSON list with the fields n, t, a and w, which shortcutItemsFrom reads under the same
// names. The try around each file lets one broken shortcut be skipped without losing the others.
// Passing @($rows) through -InputObject keeps the output a list even for zero or one shortcut;
// piping it would unroll the list.
QString shortcutScript() {
    return QString(kPsUtf8Output) +
           QStringLiteral(
               "$ErrorActionPreference = 'SilentlyContinue'\n"
               "$folders = @(\"$env:ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\", "
               "\"$env:APPDATA\\Microsoft\\Windows\\Start Menu\\Programs\", "
               "\"$env:PUBLIC\\Desktop\", "
               "\"$env:USERPROFILE\\Desktop\") | Where-Object { Test-Path -LiteralPath $_ "
               "-PathType "
               "Container }\n"
               "$shell = New-Object -ComObject WScript.Shell\n"
               "$rows = New-Object System.Collections.Generic.List[object]\n"
               "foreach ($folder in $folders) {\n"
               "  foreach ($file in (Get-ChildItem -LiteralPath $folder -Filter '*.lnk' -Recurse "
               "-File "
               "-ErrorAction SilentlyContinue)) {\n"
               "    try {\n"
               "      $s = $shell.CreateShortcut($file.FullName)\n"
               "      $rows.Add([ordered]@{ n = $file.BaseName; t = $s.TargetPath; a = "
               "$s.Arguments; "
               "w = $s.WorkingDirectory })\n"
               "    } catch {}\n"
               "  }\n"
               "}\n"
               "ConvertTo-Json -InputObject @($rows) -Compress\n");
}

namespace {

// The folder is created with -Force, so one that already exists is no error. The text ends inside
// an open list that iconScriptTail closes, so the two belong together.
QString iconScriptHead(const QString& iconDir) {
    return QStringLiteral("Add-Type -AssemblyName System.Drawing\n$out = ") + psLiteral(iconDir) +
           QStringLiteral(
               "\nNew-Item -ItemType Directory -Force -Path $out | Out-Null\n$items = @(\n");
}

QString iconScriptEntry(const IconJob& job) {
    return QStringLiteral("@{ id = ") + psLiteral(job.fileId) + QStringLiteral("; exe = ") +
           psLiteral(job.exe) + QStringLiteral(" }");
}

// The image is saved as .part and then put in place, so a half-written file does not appear under
// the final name. Replace needs an existing target, hence Move for a new icon. [NullString]::Value
// passes a real null as the backup name, where $null would arrive as an empty string. The finally
// block frees the image handles and removes a .part left by a failure, and the outer try moves on
// to the next program.
const QString& iconScriptTail() {
    static const QString tail = QStringLiteral(
        "\n)\n"
        "foreach ($it in $items) {\n"
        "  try {\n"
        "    if (-not (Test-Path -LiteralPath $it.exe)) { continue }\n"
        "    $icon = [System.Drawing.Icon]::ExtractAssociatedIcon($it.exe)\n"
        "    if ($null -eq $icon) { continue }\n"
        "    $bmp = $icon.ToBitmap()\n"
        "    $png = [System.IO.Path]::Combine($out, $it.id + '.png')\n"
        "    $part = $png + '.part'\n"
        "    try {\n"
        "      $bmp.Save($part, [System.Drawing.Imaging.ImageFormat]::Png)\n"
        "      if ([System.IO.File]::Exists($png)) {\n"
        "        [System.IO.File]::Replace($part, $png, [NullString]::Value)\n"
        "      } else { [System.IO.File]::Move($part, $png) }\n"
        "    } finally {\n"
        "      $bmp.Dispose(); $icon.Dispose()\n"
        "      if ([System.IO.File]::Exists($part)) { [System.IO.File]::Delete($part) }\n"
        "    }\n"
        "  } catch {}\n"
        "}\n");
    return tail;
}

const QString kEntrySeparator = QStringLiteral(",\n");

// The powershell command line of a script of scriptLength UTF-16 code units.
qsizetype powerShellCommandLength(qsizetype scriptLength) {
    // Measured once with an empty script; it covers the program name and the fixed arguments.
    static const qsizetype fixed =
        windowsCommandLineLength(QStringLiteral("powershell"), psArguments(QString()));
    // The script travels as Base64 of UTF-16: two bytes per code unit, and four characters for
    // every three bytes, rounded up. 100 units make 200 bytes, 67 groups and 268 characters.
    return fixed + 4 * ((2 * scriptLength + 2) / 3);
}

}  // namespace

QString iconScript(const QList<IconJob>& jobs, const QString& iconDir) {
    QStringList entries;
    for (const IconJob& job : jobs) entries << iconScriptEntry(job);
    return iconScriptHead(iconDir) + entries.join(kEntrySeparator) + iconScriptTail();
}

// Splits the jobs over as few scripts as their order allows, since the whole script goes on the
// command line and that has a maximum length. Jobs keep their order.
QStringList iconScripts(const QList<IconJob>& jobs, const QString& iconDir) {
    const qsizetype fixed = iconScriptHead(iconDir).size() + iconScriptTail().size();
    QStringList scripts;
    QList<IconJob> batch;
    // Equals the size of the script that iconScript would build from the current batch; every
    // change to batch has to update it.
    qsizetype length = fixed;
    const auto flush = [&] {
        if (!batch.isEmpty()) scripts << iconScript(batch, iconDir);
        batch.clear();
        length = fixed;
    };
    for (const IconJob& job : jobs) {
        const qsizetype entry = iconScriptEntry(job).size();
        // A job that is too long even in a script of its own is left out, so it costs one icon and
        // does not block the others.
        if (powerShellCommandLength(fixed + entry) > kWindowsCommandLineMax) continue;
        // The separator counts from the second entry on: entries of 100 and 120 characters add 100
        // and then 122.
        const qsizetype added = entry + (batch.isEmpty() ? 0 : kEntrySeparator.size());
        if (powerShellCommandLength(length + added) > kWindowsCommandLineMax) {
            flush();
            batch << job;
            // After the flush this job is the first of its batch, so its separator is not counted.
            length = fixed + entry;
            continue;
        }
        batch << job;
        length += added;
    }
    flush();
    return scripts;
}

// export_ is built from the member files_, as the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so files_ has to be declared before export_.
LocalLibrary::LocalLibrary(ProcessRunner& runner, PcFiles files, QString iconDir, QObject* parent)
    : QObject(parent),
      runner_(runner),
      files_(std::move(files)),
      iconDir_(std::move(iconDir)),
      export_(files_, [this](const QStringList& arguments,
                             std::function<void(const ProcessResult&)> done) {
          runner_.run(QStringLiteral("reg"), arguments, kRegTimeoutMs, this, std::move(done));
      }) {}

// A query that does not start, times out or exits with an error yields an empty text. reg also
// exits with an error for a missing key, so the caller sees both cases alike.
void LocalLibrary::regQueryTree(const QString& key, TextDone done) {
    runner_.run(QStringLiteral("reg"), {QStringLiteral("query"), key, QStringLiteral("/s")},
                kRegTimeoutMs, this, [this, done = std::move(done)](const ProcessResult& r) {
                    if (!r.started || r.timedOut || r.exitCode != 0) return done(QString());
                    done(runner_.text(r.output, OutputEncoding::ConsoleCodePage));
                });
}

// Tries the export first and falls back to parsing the text of reg query on every outcome other
// than read. If the library is destroyed before the fallback starts, done is not called.
void LocalLibrary::regTree(const QString& key, std::function<void(const QList<RegRecord>&)> done) {
    QPointer<LocalLibrary> self(this);
    export_.tree(key, [self, key, done = std::move(done)](RegExport::Outcome outcome,
                                                          const QList<RegRecord>& records) {
        if (outcome == RegExport::Outcome::read) return done(records);
        if (self)
            self->regQueryTree(key, [done](const QString& text) { done(parseRegDump(text)); });
    });
}

// Gives nothing when PowerShell does not start or times out. The exit code is not examined, so
// output printed before a script error still reaches the caller.
void LocalLibrary::runPowerShell(const QString& script, ScriptDone done) {
    runner_.run(QStringLiteral("powershell"), psArguments(script), kPowerShellTimeoutMs, this,
                [this, done = std::move(done)](const ProcessResult& r) {
                    if (!r.started || r.timedOut) return done(std::nullopt);
                    done(runner_.text(r.output, OutputEncoding::Utf8));
                });
}

// Reads the manifests synchronously. A missing folder gives an empty list, and a file that cannot
// be read or is refused by epicItem is skipped without ending the loop.
QList<LaunchItem> LocalLibrary::epicItems() const {
    const QString folder =
        files_.env(QStringLiteral("ProgramData"), QStringLiteral("C:\\ProgramData")) +
        QStringLiteral("\\Epic\\EpicGamesLauncher\\Data\\Manifests");
    QList<LaunchItem> items;
    const auto names = files_.listFiles(folder);
    if (!names) return items;
    for (const QString& name : *names) {
        if (!name.toLower().endsWith(QLatin1String(".item"))) continue;
        const auto text = files_.readUtf8(PcFiles::join(folder, name));
        if (!text) continue;
        if (auto item = epicItem(*text)) items << *item;
    }
    return items;
}

void LocalLibrary::gogItems(ItemsDone done) {
    regTree(reg_keys::kGog, [done = std::move(done)](const QList<RegRecord>& records) {
        done(gogItemsFrom(records));
    });
}

void LocalLibrary::ubisoftItems(ItemsDone done) {
    regTree(reg_keys::kUbisoft, [done = std::move(done)](const QList<RegRecord>& records) {
        done(ubisoftItemsFrom(records));
    });
}

// The keys one after another, their records in key order.
void LocalLibrary::regTreeEach(QStringList keys, QList<RegRecord> records,
                               std::function<void(const QList<RegRecord>&)> done) {
    // Each call handles one key and passes the remaining keys and the records so far to the next;
    // the empty key list ends the chain and delivers the result.
    if (keys.isEmpty()) return done(records);
    // Taken out first because the rest of the list is moved into the callback below.
    const QString key = keys.takeFirst();
    QPointer<LocalLibrary> self(this);
    regTree(key, [self, keys = std::move(keys), records = std::move(records),
                  done = std::move(done)](const QList<RegRecord>& more) mutable {
        records << more;
        // If the library is gone the chain stops here, and done is not called.
        if (self) self->regTreeEach(std::move(keys), std::move(records), std::move(done));
    });
}

void LocalLibrary::uninstallItems(ItemsDone done) {
    // The keys keep their order up to uninstallItemsFrom, where the first record for a program
    // wins.
    regTreeEach(reg_keys::kUninstall, {},
                [done = std::move(done)](const QList<RegRecord>& records) {
                    done(uninstallItemsFrom(records));
                });
}

void LocalLibrary::shortcutItems(std::function<void(std::optional<QList<LaunchItem>>)> done) {
    // Read before the script starts, so the callback holds the folder by value and needs no access
    // to the library.
    const QString windowsDir = files_.env(QStringLiteral("WINDIR"), QStringLiteral("C:\\Windows"));
    runPowerShell(shortcutScript(),
                  [windowsDir, done = std::move(done)](std::optional<QString> output) {
                      if (!output) return done(std::nullopt);
                      done(shortcutItemsFrom(*output, windowsDir));
                  });
}

// Delivers the merged items through done after the last source. The order Epic, GOG, Ubisoft,
// uninstall entries, shortcuts matters: mergeLocalItems keeps the earlier of two store items, so a
// game known to Epic keeps its Epic launch URI over a plain uninstall entry for the same
// executable.
void LocalLibrary::scan(ItemsDone done) {
    // The sources run one after another; each adds its items when it did not fail.
    auto all = std::make_shared<QList<LaunchItem>>(epicItems());
    // The steps outlive this call, so each one checks that the library still exists before
    // starting the next; if it does not, the scan ends without calling done. The shared list lives
    // as long as a callback holds it.
    QPointer<LocalLibrary> self(this);
    gogItems([self, all, done = std::move(done)](const QList<LaunchItem>& gog) mutable {
        *all << gog;
        if (!self) return;
        self->ubisoftItems([self, all,
                            done = std::move(done)](const QList<LaunchItem>& ubisoft) mutable {
            *all << ubisoft;
            if (!self) return;
            self->uninstallItems(
                [self, all, done = std::move(done)](const QList<LaunchItem>& uninstall) mutable {
                    *all << uninstall;
                    if (!self) return;
                    // This last callback does not hold self, since merging needs nothing from the
                    // library.
                    self->shortcutItems(
                        [all, done = std::move(done)](std::optional<QList<LaunchItem>> shortcuts) {
                            // A failed shortcut source adds nothing, and the items of the other
                            // sources are still delivered.
                            if (shortcuts) *all << *shortcuts;
                            done(mergeLocalItems(*all));
                        });
                });
        });
    });
}

QString LocalLibrary::iconPathFor(const QString& id) const {
    return PcFiles::join(iconDir_, iconFileId(id) + QStringLiteral(".png"));
}

// A missing file, or one of kMinIconBytes or less, does not count as an icon, so extractIcons
// tries it again on a later call.
bool LocalLibrary::iconCounts(const QString& path) const {
    const auto size = files_.fileSize(path);
    return size && *size > kMinIconBytes;
}

// Runs one PowerShell process at a time and calls done when the list is empty, at once if it was
// empty from the start. When the library is destroyed meanwhile, the remaining scripts and done
// are dropped.
void LocalLibrary::runScripts(QStringList scripts, std::function<void()> done) {
    if (scripts.isEmpty()) return done();
    const QString script = scripts.takeFirst();
    QPointer<LocalLibrary> self(this);
    // The output is not needed, and a failure only leaves icons missing.
    runPowerShell(script, [self, scripts = std::move(scripts),
                           done = std::move(done)](std::optional<QString>) mutable {
        if (self) self->runScripts(std::move(scripts), std::move(done));
    });
}

// Extracts missing icons and then reports the usable ones by item id, including those from earlier
// calls. Items without an executable get no extraction job.
void LocalLibrary::extractIcons(const QList<LaunchItem>& items, IconsDone done) {
    QList<IconJob> waiting;
    for (const LaunchItem& item : items) {
        if (!item.exePath || !endsWithExe(*item.exePath)) continue;
        if (iconCounts(iconPathFor(item.id))) continue;
        // Jobs beyond the limit are left for a later call, which finds their files still missing.
        if (waiting.size() < kMaxIconsPerCall)
            waiting << IconJob{iconFileId(item.id), *item.exePath};
    }
    // Looks at the files again and does not trust the scripts to have worked, so a failed
    // extraction simply has no entry. The items are copied because this can run after the caller's
    // list is gone. Holding a bare this works because runScripts checks the library before it
    // continues to the call of done.
    const auto collect = [this, items, done = std::move(done)] {
        QHash<QString, QString> icons;
        for (const LaunchItem& item : items) {
            const QString path = iconPathFor(item.id);
            if (iconCounts(path)) icons.insert(item.id, path);
        }
        done(icons);
    };
    // With nothing to extract, done runs before this method returns, so callers must be ready for
    // it by then.
    if (waiting.isEmpty()) return collect();
    runScripts(iconScripts(waiting, iconDir_), collect);
}

}  // namespace quillarene
