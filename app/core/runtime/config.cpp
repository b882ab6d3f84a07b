#include "core/runtime/config.h"

#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QThread>

#include "base/atomic_file.h"
#include "base/json_read.h"
#include "core/runtime/core_texts.h"
#include "core/runtime/developer_mode.h"
#include "lan/frame.h"

namespace quillarene {
namespace {

QString envFolder(const char* name) {
    return qEnvironmentVariableIsEmpty(name) ? QString() : qEnvironmentVariable(name);
}

QString localHostName() {
    const QString name = QHostInfo::localHostName();
    return name.isEmpty() ? QStringLiteral("PC") : name;
}

// Reads one member; a wrong type sets *failed and names the key.
class Reader {
public:
    explicit Reader(const QJsonObject& o) : o_(o) {}

    std::optional<QString> text(const char* key) {
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined()) return std::nullopt;
        if (!v.isString()) return fail(key), std::nullopt;
        return v.toString();
    }
    std::optional<qint64> number(const char* key) {
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isNull() || v.isUndefined()) return std::nullopt;
        if (!v.isDouble()) return fail(key), std::nullopt;
        return jsonToInt64(v);
    }
    QJsonValue raw(const char* key) const { return o_.value(QLatin1String(key)); }
    const QString& error() const { return error_; }
    bool failed() const { return !error_.isEmpty(); }

private:
    void fail(const char* key) {
        if (error_.isEmpty()) error_ = QStringLiteral("wrong type for \"%1\"").arg(key);
    }
    const QJsonObject& o_;
    QString error_;
};

int clampToInt(qint64 v) { return static_cast<int>(std::clamp<qint64>(v, INT_MIN, INT_MAX)); }

QJsonValue optionalText(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QString agentDataDir() {
    QString base;
    QString product;
    if (developerMode()) {
        base = envFolder("APPDATA");
        product = QStringLiteral("Quillarene Agent (dev)");
    } else {
        base = envFolder("ProgramData");
        if (base.isEmpty()) base = envFolder("APPDATA");
        product = QStringLiteral("Quillarene Agent");
    }
    if (base.isEmpty()) base = QDir::tempPath();
    const QString path = QDir::toNativeSeparators(QDir(base).filePath(product));
    QDir().mkpath(path);
    return path;
}

QString agentDataFile(const QString& name) {
    return QDir::toNativeSeparators(QDir(agentDataDir()).filePath(name));
}

QString newMachineId() {
    QByteArray bytes(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()) != 1) {
        // The system generator is a secure source too (getrandom / RtlGenRandom).
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    }
    return hexOf(bytes);
}

std::optional<AgentConfig> AgentConfig::fromJson(const QJsonObject& json,
                                                 const QString& defaultName, QString* error) {
    Reader r(json);
    const std::optional<QString> machineId = r.text("machineId");
    const std::optional<QString> name = r.text("name");
    AgentConfig c(machineId.value_or(QString()), name.value_or(defaultName));
    if (!machineId) c.machineId = newMachineId();
    c.hubHost = r.text("hubHost");
    c.hubPort = clampToInt(r.number("hubPort").value_or(kDefaultHubPort));
    c.agentId = r.text("agentId");
    c.secretHex = r.text("secret");
    c.admin = AdminConfig::fromJson(r.raw("admin"));
    c.gamenetId = r.text("gamenetId");
    c.gamenetName = r.text("gamenetName");
    c.gamenetLogo = r.text("gamenetLogo");
    c.onlyUser = r.text("onlyUser");
    c.hotkey = r.text("hotkey");
    c.failures = clampToInt(r.number("failures").value_or(0));
    c.lockedUntilMs = r.number("lockedUntil");
    c.steam = SteamPolicy::fromJson(r.raw("steam"));

    const QJsonValue apps = r.raw("apps");
    if (apps.isArray())
        for (const QJsonValue& item : apps.toArray())
            if (item.isObject()) c.apps.append(item.toObject());

    const QJsonValue recent = r.raw("recent");
    if (recent.isArray())
        for (const QJsonValue& item : recent.toArray()) {
            if (c.recent.size() >= kMaxRecent) break;
            if (item.isString()) c.recent.append(item.toString());
        }

    c.cleanOnLock = r.raw("cleanOnLock") == QJsonValue(true);
    const QJsonValue perf = r.raw("perf");
    if (perf == QJsonValue("auto") || perf == QJsonValue("full") || perf == QJsonValue("lite"))
        c.perf = perf.toString();

    if (r.failed()) {
        if (error) *error = r.error();
        return std::nullopt;
    }
    return c;
}

OrderedJsonObject AgentConfig::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("machineId", machineId)
        .add("name", name)
        .add("hubHost", optionalText(hubHost))
        .add("hubPort", hubPort)
        .add("agentId", optionalText(agentId))
        .add("secret", optionalText(secretHex));
    if (admin)
        o.add("admin", admin->toOrderedJson());
    else
        o.addNull("admin");
    QJsonArray appList;
    for (const QJsonObject& app : apps) appList.append(app);
    o.add("gamenetId", optionalText(gamenetId))
        .add("gamenetName", optionalText(gamenetName))
        .add("gamenetLogo", optionalText(gamenetLogo))
        .add("apps", appList)
        .add("steam", steam.toOrderedJson())
        .add("recent", QJsonArray::fromStringList(recent))
        .add("onlyUser", optionalText(onlyUser))
        .add("hotkey", optionalText(hotkey))
        .add("cleanOnLock", cleanOnLock)
        .add("failures", failures)
        .add("lockedUntil",
             lockedUntilMs ? QJsonValue(*lockedUntilMs) : QJsonValue(QJsonValue::Null));
    if (perf) o.add("perf", *perf);
    return o;
}

namespace {

std::optional<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return text;
}

}  // namespace

ConfigStore::ConfigStore(QString filePath, Clock& clock, QObject* parent)
    : QObject(parent),
      filePath_(std::move(filePath)),
      clock_(clock),
      readFile_(readWholeFile),
      pause_([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }) {}

void ConfigStore::setFileAccess(ReadFile read, Pause pause) {
    if (read) readFile_ = std::move(read);
    if (pause) pause_ = std::move(pause);
}

AgentConfig ConfigStore::load() {
    const QString hostName = localHostName();
    held_ = false;
    // Only a file can be held; anything else in its place is as good as no file (and a save
    // over it fails, as it should).
    if (!QFileInfo(filePath_).isFile()) return AgentConfig(newMachineId(), hostName);

    // An antivirus or the updater may hold the file for a moment. Load runs once, before the
    // agent shows anything, so the few short waits are slept.
    std::optional<QByteArray> text;
    for (int tryNumber = 1;; ++tryNumber) {
        text = readFile_(filePath_);
        if (text || tryNumber >= kReadTries) break;
        pause_(tryNumber * kReadRetryStepMs);
    }
    if (!text) {
        // Not bad content, just out of reach: a save now would replace a pairing with a fresh
        // machine id.
        held_ = true;
        return AgentConfig(newMachineId(), hostName);
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(*text, &parseError);
    if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
        if (auto config = AgentConfig::fromJson(doc.object(), hostName)) return *config;
    }
    // Keep the bad file so a pairing can still be recovered by hand.
    writeFileAtomically(badFilePath(), *text);
    return AgentConfig(newMachineId(), hostName);
}

void ConfigStore::save(const AgentConfig& config, Done done) {
    if (held_) {
        // The file keeps what it holds: its content is unknown, so nothing is written over it.
        clock_.callLater(0, this, [done = std::move(done)] {
            if (done) done(false, texts::configHeld);
        });
        return;
    }
    pending_ = config.toOrderedJson().toCompactJson();
    if (done) pendingDone_.push_back(std::move(done));
    if (!running_) {
        running_ = true;
        // Start on the next turn of the event loop so close saves collapse into one write.
        clock_.callLater(0, this, [this] { startNext(); });
    }
}

void ConfigStore::startNext() {
    if (!pending_) {
        running_ = false;
        return;
    }
    current_ = *std::exchange(pending_, std::nullopt);
    currentDone_ = std::exchange(pendingDone_, {});
    attempt(1);
}

void ConfigStore::attempt(int tryNumber) {
    // Never written in place: a crash leaves the old or the new file whole.
    const QString error = writeFileAtomically(filePath_, current_);
    if (error.isEmpty()) return finish(true, QString());
    // The system's own reason is English; staff read the Persian sentence on the screen.
    if (tryNumber >= kMaxTries) return finish(false, texts::configNotSaved);
    // Another process (a virus scanner, the updater) may hold the file for a moment.
    clock_.callLater(qint64(tryNumber) * kRetryStepMs, this,
                     [this, tryNumber] { attempt(tryNumber + 1); });
}

void ConfigStore::finish(bool ok, const QString& error) {
    auto callbacks = std::exchange(currentDone_, {});
    for (auto& done : callbacks) done(ok, error);
    if (pending_)
        startNext();
    else
        running_ = false;
}

}  // namespace quillarene
