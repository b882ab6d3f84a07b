#include "core/areas/copied_games.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "base/atomic_file.h"
#include "base/ordered_json.h"
#include "game_share/pc_files.h"
#include "lan/game_transfer.h"

namespace quillarene {
namespace {

// An entry in the file's key order, whatever order it was read in; unknown keys follow.
QByteArray entryText(const QJsonObject& entry) {
    static const QStringList kOrder = {"id", "name", "dir", "exe", "args", "cat", "kind"};
    OrderedJsonObject out;
    for (const QString& key : kOrder)
        if (entry.contains(key)) out.add(key, entry.value(key));
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (!kOrder.contains(it.key())) out.add(it.key(), it.value());
    return out.toCompactJson();
}

}  // namespace

CopiedGames::CopiedGames(std::function<QString()> file, std::function<const PcFiles&()> files)
    : file_(std::move(file)), files_(std::move(files)) {}

QList<QJsonObject> CopiedGames::read() const {
    QFile f(file_());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return {};
    QList<QJsonObject> entries;
    for (const QJsonValue& v : doc.array())
        if (v.isObject()) entries.append(v.toObject());
    return entries;
}

void CopiedGames::add(const QString& key, const QString& name, const QString& dir,
                      const LaunchSpec& spec) const {
    QByteArray text = "[";
    bool first = true;
    auto append = [&](const QByteArray& entry) {
        if (!first) text += ',';
        text += entry;
        first = false;
    };
    for (const QJsonObject& entry : read())
        if (entry.value("id") != QJsonValue(key)) append(entryText(entry));
    append(OrderedJsonObject()
               .add("id", key)
               .add("name", name)
               .add("dir", dir)
               .add("exe", spec.exe)
               .add("args", spec.args)
               .add("cat", spec.cat)
               .add("kind", spec.kind)
               .toCompactJson());
    text += ']';
    // A crash while writing leaves the old list whole rather than none.
    writeFileAtomically(file_(), text);
}

QList<LaunchItem> CopiedGames::items() const {
    const PcFiles& files = files_();
    QList<LaunchItem> items;
    for (const QJsonObject& entry : read()) {
        const QJsonValue id = entry.value("id"), name = entry.value("name"),
                         dir = entry.value("dir"), exe = entry.value("exe");
        if (!id.isString() || !name.isString() || !dir.isString() || !exe.isString()) continue;
        QString relative = exe.toString();
        relative.replace(u'/', u'\\');
        const QString path = dir.toString() + u'\\' + relative;
        if (!files.isFile(path)) continue;
        LaunchItem item;
        item.id = id.toString();
        item.name = name.toString();
        item.target = path;
        item.exePath = path;
        item.args = entry.value("args").toString();
        item.kind = entry.value("kind").isString() ? entry.value("kind").toString()
                                                   : QStringLiteral("game");
        item.cat = entry.value("cat").toString() == QLatin1String("app") ? QStringLiteral("app")
                                                                         : QStringLiteral("game");
        item.workDir = dir.toString();
        item.installPath = dir.toString();
        items.append(item);
    }
    return items;
}

}  // namespace quillarene
