// Every record the hub sends (and the updater's progress file), read the way the link reads
// them: wire JSON, then the record's reader. The first byte picks the reader, the rest is the
// JSON text (or plain text for the hot key, the path rules and the discovery reply).

#include <QDateTime>
#include <QJsonArray>

#include "base/wire_json.h"
#include "fuzz_support.h"
#include "game_share/library/launch_item.h"
#include "lan/admin_auth.h"
#include "lan/discovery.h"
#include "lan/game_transfer.h"
#include "lan/hotkey.h"
#include "lan/models.h"
#include "lan/topup.h"
#include "lan/update_progress.h"
#include "lan/weather.h"

using namespace quillarene;

QUILLARENE_FUZZ_QUIET_QT

namespace {

enum Reader : uint8_t {
    agentState,
    hubConfig,
    loginResult,
    steamPolicy,
    adminConfig,
    cardInfo,
    topupStatus,
    updateProgress,
    weatherInfo,
    copyCommand,
    launchSpec,
    managerApp,
    hotkeyText,
    pathRules,
    hubReply,
    readerCount
};

// A record the agent wrote itself (kept state, a reply) must read back.
template <typename Record>
void readsBack(const Record& record) {
    FUZZ_CHECK(Record::fromJson(record.toJson()));
}

void touchPolicy(const SteamPolicy& p) {
    for (qint64 id : {qint64(0), qint64(570), qint64(730)}) (void)p.allowsApp(id);
    (void)p.allowsLocal(QStringLiteral("m:x"), true);
    (void)p.allowsLocal(QStringLiteral("m:x"), false, true);
    FUZZ_CHECK(SteamPolicy::fromJson(p.toJson()) == p);
}

void touchAdmin(const AdminConfig& admin) {
    readsBack(admin);
    // PBKDF2 runs iter rounds: keep the check cheap, the reader is what is fuzzed.
    if (admin.iter <= 64) (void)admin.verify(QStringLiteral(" Admin "), QStringLiteral("pass"));
}

void touchWeather(const WeatherInfo& wx) {
    readsBack(wx);
    (void)wx.conditionText();
    (void)wx.tagline(wx.at);
    (void)wx.isFresh(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
}

void readJson(Reader reader, const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    switch (reader) {
        case agentState:
            if (const auto s = AgentState::fromJson(object)) {
                FUZZ_CHECK(AgentState::fromJson(s->toJson()) == s);
            }
            break;
        case hubConfig:
            if (const auto c = HubConfig::fromJson(object)) {
                if (c->admin) touchAdmin(*c->admin);
                if (c->sp) touchPolicy(*c->sp);
                if (c->wx) touchWeather(*c->wx);
                if (c->apps)
                    for (const QJsonObject& app : *c->apps) (void)LaunchItem::fromManager(app);
                (void)normalizeHotkey(c->hk);
            }
            break;
        case loginResult:
            if (const auto r = LoginResult::fromJson(object)) {
                FUZZ_CHECK(LoginResult::fromJson(r->toJson()) == r);
            }
            break;
        case steamPolicy:
            touchPolicy(SteamPolicy::fromJson(value));
            break;
        case adminConfig:
            if (const auto a = AdminConfig::fromJson(value)) touchAdmin(*a);
            break;
        case cardInfo:
            if (const auto c = CardInfo::fromJson(value)) readsBack(*c);
            break;
        case topupStatus:
            if (const auto t = TopupStatus::fromJson(value)) {
                readsBack(*t);
                (void)t->isTerminal();
            }
            break;
        case updateProgress:
            if (const auto p = UpdateProgress::fromJson(value)) {
                readsBack(*p);
                (void)p->statusText();
            }
            break;
        case weatherInfo: {
            bool rangeError = false;
            if (const auto w = WeatherInfo::fromJson(value, &rangeError)) touchWeather(*w);
            break;
        }
        case copyCommand:
            if (const auto c = CopyCommand::fromJson(value)) readsBack(*c);
            break;
        case launchSpec:
            if (const auto s = LaunchSpec::fromJson(value)) readsBack(*s);
            break;
        case managerApp:
            if (const auto item = LaunchItem::fromManager(object)) {
                (void)item->coverUrls(ImageHosts{QStringLiteral("https://api.example"), {}});
                (void)item->storeLabel();
                (void)item->installDir();
            }
            break;
        default:
            break;
    }
}

void readText(Reader reader, const QString& text) {
    if (reader == hotkeyText) {
        const std::optional<QString> hotkey = normalizeHotkey(text);
        // A normal form is its own normal form.
        if (hotkey) FUZZ_CHECK(normalizeHotkey(hotkey) == hotkey);
        const QStringList parts = text.split(u'+');
        KeyPress press{text.contains(QLatin1String("alt")), text.contains(QLatin1String("ctrl")),
                       text.contains(QLatin1String("shift")), parts.last()};
        (void)hotkeyMatches(text, press);
        for (QChar c : text.left(8)) (void)hotkeyKeyName(0x00070000u | c.unicode());
    } else if (reader == hubReply) {
        const QString sender = QStringLiteral("192.168.1.2");
        if (const auto hub = parseHubReply(text.toUtf8(), sender))
            FUZZ_CHECK(hub->address == sender);
    } else {
        (void)isSafeRelativePath(text);
        (void)CopyCommand::isLanIpv4(text);
        (void)CopyCommand::isValidTargetDir(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto reader = Reader(data[0] % readerCount);
    const QString text = fuzz::text(data + 1, size - 1);
    if (reader == hotkeyText || reader == pathRules || reader == hubReply) {
        readText(reader, text);
        return 0;
    }
    if (const std::optional<WireJson> wire = WireJson::parse(text))
        readJson(reader, wire->toJsonValue());
    return 0;
}
