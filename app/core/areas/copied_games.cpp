#include "core/areas/copied_games.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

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

// The file as it stands: missing, read whole, or there but unreadable.
struct ListFile {
    enum class State { missing, read, unreadable };
    State state = State::missing;
    QByteArray text;
};

ListFile readListFile(const QString& path) {
    // Only a file can be held; anything else in its place is as good as none (and a write
    // over it fails).
    if (!QFileInfo(path).isFile()) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {ListFile::State::unreadable, {}};
    QByteArray text = f.readAll();
    if (f.error() != QFileDevice::NoError) return {ListFile::State::unreadable, {}};
    return {ListFile::State::read, std::move(text)};
}

// The entries that are objects; nothing when the text is not a JSON array.
std::optional<QList<QJsonObject>> entriesOf(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QList<QJsonObject> entries;
    for (const QJsonValue& v : doc.array())
        if (v.isObject()) entries.append(v.toObject());
    return entries;
}

}  // namespace

CopiedGames::CopiedGames(std::function<QString()> file, std::function<const PcFiles&()> files)
    : file_(std::move(file)), files_(std::move(files)) {}

QList<QJsonObject> CopiedGames::read() const {
    const ListFile list = readListFile(file_());
    if (list.state != ListFile::State::read) return {};
    return entriesOf(list.text).value_or(QList<QJsonObject>());
}

bool CopiedGames::add(const QString& key, const QString& name, const QString& dir,
                      const LaunchSpec& spec) const {
    const ListFile list = readListFile(file_());
    // Out of reach (held by another program, a disk error): writing now would replace every
    // game it lists with this one.
    if (list.state == ListFile::State::unreadable) return false;
    QList<QJsonObject> entries;
    if (list.state == ListFile::State::read) {
        if (std::optional<QList<QJsonObject>> read = entriesOf(list.text)) {
            entries = std::move(*read);
        } else if (!writeFileAtomically(badFile(), list.text).isEmpty()) {
            return false;  // not replaced before it is kept aside
        }
    }
    QByteArray text = "[";
    bool first = true;
    auto append = [&](const QByteArray& entry) {
        if (!first) text += ',';
        text += entry;
        first = false;
    };
    for (const QJsonObject& entry : entries)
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
    return writeFileAtomically(file_(), text).isEmpty();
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
