/*
 * Speaks JSON over HTTP with the cloud and renews the customer's tokens. Each typed call builds a
 * Call and hands over a converter; send() checks the address, adds headers and limits, and
 * readOutcome() sorts the reply into an answer, an ApiException (refused, timed out or
 * unreachable) or an ApiFormatError (unreadable). The converter then turns the JSON into the
 * call's own type and decides whether a missing member is a failure or simply nothing.
 * CustomerAuth holds the token pair and lets callers whose token was refused share one refresh.
 */
#include "core/cloud/api.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <memory>

#include "base/json_read.h"
#include "base/ordered_json.h"
#include "core/cloud/endpoints.h"
#include "core/cloud/music_proxy.h"

namespace quillarene {

namespace {

// The text form of a JSON value: a text as it is, numbers in their shortest form, true/false,
// null, and compact JSON for arrays and objects.
QString textForm(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double: {
            // Integers stay integers (Qt keeps them as 64-bit values when parsing).
            const QVariant v = value.toVariant();
            // Through a double, 9007199254740993 would come out as 9007199254740992; the 64-bit
            // path keeps each digit.
            if (v.typeId() == QMetaType::LongLong) return QString::number(v.toLongLong());
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return QStringLiteral("null");
        default:
            return QString::fromUtf8(compactJsonText(value));
    }
}

// No status means that no HTTP answer stands behind the failure, which tells it from a refusal by
// the cloud.
ApiException timeoutFailure() { return ApiException{texts::apiTimeout, std::nullopt}; }
ApiException connectionFailure() { return ApiException{texts::apiNoConnection, std::nullopt}; }

// The customer's data only goes out encrypted; plain HTTP is for a cloud on this machine.
bool allowedAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    if (url.host() == QLatin1String("localhost")) return true;
    // Reads literal addresses only and looks up no names, so any name other than localhost gives a
    // null address and is refused over plain HTTP.
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

// Qt parses only arrays and objects at the top level, so a scalar is read inside an array.
ApiJson parseJson(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    const QJsonArray wrapped = doc.array();
    // The added brackets would let "1,2" pass as two items and blanks as none, neither of which is
    // a single JSON value.
    if (wrapped.size() != 1) return std::nullopt;
    return wrapped.at(0);
}

// The message may be one value or a list, whose items are joined with the separator. An answer
// without one gives the generic text, so the caller has something to show.
QString errorMessage(const ApiJson& answer) {
    if (!answer || !answer->isObject()) return texts::apiGenericError;
    const QJsonValue message = answer->toObject().value(QLatin1String("message"));
    if (message.isUndefined() || message.isNull()) return texts::apiGenericError;
    if (!message.isArray()) return textForm(message);
    QStringList parts;
    for (const QJsonValue& item : message.toArray()) parts << textForm(item);
    return parts.join(texts::apiMessageSeparator);
}

// A member's text form; "" when it is absent or null.
QString memberText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return QString();
    return textForm(value);
}

std::optional<QByteArray> strictBase64(const QString& text) {
    // Without the abort option the decoder would skip bad characters and return bytes that do not
    // match what was sent.
    auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Non-Latin characters became '?', which the decoder refuses.
    if (!decoded) return std::nullopt;
    return *decoded;
}

// A request body with its members in the order given, the order the cloud's table lists them
// (a QJsonObject would sort them).
QByteArray jsonText(std::initializer_list<std::pair<QString, QJsonValue>> members) {
    OrderedJsonObject body;
    for (const auto& [key, value] : members) body.add(key, value);
    return body.toCompactJson();
}

template <typename T>
std::function<ApiResult<T>(ApiResult<ApiJson>)> ignoreAnswer() {
    // The body of a good answer is not looked at, so even one that holds no JSON counts as
    // success. A failure is passed on under the new result type.
    return [](ApiResult<ApiJson> answer) -> ApiResult<T> {
        if (!answer.ok()) return answer.template failureAs<T>();
        return ApiResult<T>(T{});
    };
}

ApiResult<TokenPair> readTokenPair(const ApiResult<ApiJson>& answer) {
    if (!answer.ok()) return answer.failureAs<TokenPair>();
    const auto pair = answer.value() ? TokenPair::fromJson(*answer.value()) : std::nullopt;
    // A successful status without both tokens is a format error, not a refusal: the cloud accepted
    // the call but its answer cannot be used.
    if (!pair) return ApiFormatError{QStringLiteral("the answer holds no token pair")};
    return *pair;
}

}  // namespace

std::optional<TokenPair> TokenPair::fromJson(const QJsonValue& value) {
    // toObject() gives an empty object for any other kind of value, so the lookups can come before
    // the isObject() test.
    const QJsonObject o = value.toObject();
    const QJsonValue access = o.value(QLatin1String("accessToken"));
    const QJsonValue refresh = o.value(QLatin1String("refreshToken"));
    if (!value.isObject() || !access.isString() || !refresh.isString()) return std::nullopt;
    return TokenPair{access.toString(), refresh.toString()};
}

PhoneLogin PhoneLogin::fromDeviceCode(const DeviceCode& device, const QDateTime& answeredAt,
                                      const QString& webBase) {
    // The expiry is an absolute time counted from the answer: 180 seconds answered at 12:00:00
    // give 12:03:00.
    return PhoneLogin{device.code, device.pollToken, answeredAt.addSecs(device.expiresInSec),
                      webBase + QStringLiteral("/pc-login?code=") + device.code};
}

QString PhoneLogin::display() const {
    // Only an eight-character code is split, "ABCD1234" into "ABCD-1234". The dash is for reading;
    // code itself stays without it.
    if (code.size() != 8) return code;
    return code.left(4) + QLatin1Char('-') + code.right(4);
}

// A manager passed in stays the caller's, while one made here is a child and goes with the client.
// The clock is not owned either and must not be null, since send() dereferences it.
ApiClient::ApiClient(QNetworkAccessManager* http, Clock* clock, QObject* parent)
    : QObject(parent), http_(http ? http : new QNetworkAccessManager(this)), clock_(clock) {}

ApiClient::~ApiClient() = default;

ApiResult<ApiJson> ApiClient::readOutcome(const BoundedAnswer& outcome) {
    // Asked first, so that a request that ran out of time is reported as such and not as a missing
    // connection.
    if (outcome.timedOut) return timeoutFailure();
    if (!outcome.status) return connectionFailure();
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(outcome.body);
    // Checked before the status, so a refusal whose body is not UTF-8 is reported as a format
    // error too.
    if (decoder.hasError()) return ApiFormatError{QStringLiteral("the answer is not UTF-8")};
    const ApiJson answer = parseJson(text);
    const int status = *outcome.status;
    // An empty or unparsable body still counts as success here, with no value inside. Each
    // converter decides what that means for its call.
    if (status >= 200 && status <= 299) return answer;
    // Uses its own text and ignores any message in the body.
    if (status == 429) return ApiException{texts::apiTooManyRequests, 429};
    return ApiException{errorMessage(answer), status};
}

void ApiClient::send(Call call, QObject* context, ApiCallback<ApiJson> done) {
    // Remembered apart from the guard, because a null QPointer cannot tell "no context given" from
    // "context destroyed". Only the second drops the answer.
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    auto finish = [hasContext, guard, done = std::move(done)](ApiResult<ApiJson> result) {
        if (hasContext && !guard) return;
        done(std::move(result));
    };
    const QUrl url(Endpoints::apiBase() + call.path);
    if (!allowedAddress(url)) {
        // Answered from the event loop, so the callback does not run while the caller is still
        // inside its own call.
        QTimer::singleShot(0, this, [finish] { finish(connectionFailure()); });
        return;
    }
    QList<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"},
                                                     {"Accept", "application/json"}};
    if (call.token) headers.append({"Authorization", "Bearer " + call.token->toUtf8()});
    QString verb = call.method;
    // Any other verb is sent as POST. The comparison is case-sensitive, so "get" would become a
    // POST too.
    if (verb != QLatin1String("GET") && verb != QLatin1String("PUT") &&
        verb != QLatin1String("PATCH") && verb != QLatin1String("DELETE"))
        verb = QStringLiteral("POST");
    // A body given with GET or DELETE is left out.
    const bool sendsBody = verb != QLatin1String("GET") && verb != QLatin1String("DELETE");
    QNetworkRequest req(url);
    for (const auto& [name, value] : headers) req.setRawHeader(name, value);
    // Redirects keep the request's headers: one to another host would hand it the bearer
    // token. Qt's default follows any redirect that is not a downgrade.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     int(QNetworkRequest::SameOriginRedirectPolicy));
    BoundedExchange exchange;
    exchange.verb = verb;
    if (sendsBody) exchange.body = call.body;
    // A timeout of 0 stands for the usual deadline. Calls below pass 0 where they only need to
    // reach the token that follows it.
    exchange.deadlineMs = call.timeoutMs > 0 ? call.timeoutMs : timeouts_.requestMs;
    exchange.maxBytes = kMaxJsonBytes;
    // A redirect that was not followed stands as the answer it is.
    exchange.unfollowedRedirectAnswers = true;
    // The exchange is tied to this client, while finish looks after the caller's context; the two
    // may end at different times.
    sendBounded(*http_, *clock_, req, exchange, this,
                [finish](const BoundedAnswer& outcome) { finish(readOutcome(outcome)); });
}

void ApiClient::request(const QString& method, const QString& path,
                        const std::optional<QJsonValue>& body, std::optional<int> timeoutMs,
                        const std::optional<QString>& token, QObject* context,
                        ApiCallback<ApiJson> done) {
    // A missing timeout becomes 0, which send() replaces with the usual deadline.
    Call call(method, path, std::nullopt, timeoutMs.value_or(0), token);
    if (body) call.body = compactJsonText(*body);
    send(std::move(call), context, std::move(done));
}

void ApiClient::requestOtp(const QString& phone, QObject* context, ApiCallback<ApiNone> done) {
    then<ApiNone>(
        {QStringLiteral("POST"), QStringLiteral("/auth/otp/request"), jsonText({{"phone", phone}})},
        context, std::move(done), ignoreAnswer<ApiNone>());
}

void ApiClient::verifyOtp(const QString& phone, const QString& code, QObject* context,
                          ApiCallback<TokenPair> done) {
    then<TokenPair>({QStringLiteral("POST"), QStringLiteral("/auth/otp/verify"),
                     jsonText({{"phone", phone}, {"code", code}})},
                    context, std::move(done), readTokenPair);
}

void ApiClient::login(const QString& email, const QString& password, QObject* context,
                      ApiCallback<TokenPair> done) {
    then<TokenPair>({QStringLiteral("POST"), QStringLiteral("/auth/login"),
                     jsonText({{"email", email}, {"password", password}})},
                    context, std::move(done), readTokenPair);
}

// Only fetches the new pair. Storing it is left to the caller, as CustomerAuth::renewAfter401()
// does.
void ApiClient::refresh(const QString& refreshToken, QObject* context,
                        ApiCallback<TokenPair> done) {
    then<TokenPair>({QStringLiteral("POST"), QStringLiteral("/auth/refresh"),
                     jsonText({{"refreshToken", refreshToken}})},
                    context, std::move(done), readTokenPair);
}

void ApiClient::deviceStart(const QString& label, QObject* context, ApiCallback<DeviceCode> done) {
    then<DeviceCode>(
        {QStringLiteral("POST"), QStringLiteral("/auth/device/start"),
         jsonText({{"label", label}})},
        context, std::move(done), [](ApiResult<ApiJson> answer) -> ApiResult<DeviceCode> {
            if (!answer.ok()) return answer.failureAs<DeviceCode>();
            // A missing answer or one that is no object becomes an empty object here and then
            // fails the check for the code below.
            const QJsonObject o = answer.value().value_or(QJsonValue()).toObject();
            const QJsonValue code = o.value(QLatin1String("code"));
            const QJsonValue poll = o.value(QLatin1String("pollToken"));
            const QJsonValue expires = o.value(QLatin1String("expiresInSec"));
            // An absent or null lifetime is allowed and falls back to 180 seconds; one of another
            // type, such as a text, spoils the whole answer.
            const bool expiresOk = expires.isUndefined() || expires.isNull() || expires.isDouble();
            if (!code.isString() || !poll.isString() || !expiresOk)
                return ApiFormatError{QStringLiteral("the answer holds no device code")};
            DeviceCode device{code.toString(), poll.toString(), 180};
            // Cut to an integer inside int's range: a cast of a larger number is undefined.
            if (expires.isDouble())
                device.expiresInSec = int(std::clamp<qint64>(truncToInt64(expires.toDouble()),
                                                             std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max()));
            return device;
        });
}

void ApiClient::devicePoll(const QString& code, const QString& pollToken, QObject* context,
                           ApiCallback<std::optional<TokenPair>> done) {
    using Result = ApiResult<std::optional<TokenPair>>;
    then<std::optional<TokenPair>>(
        {QStringLiteral("POST"), QStringLiteral("/auth/device/poll"),
         jsonText({{"code", code}, {"pollToken", pollToken}}), timeouts_.lookupMs},
        context, std::move(done), [](ApiResult<ApiJson> answer) -> Result {
            if (!answer.ok()) return answer.failureAs<std::optional<TokenPair>>();
            const QJsonObject o = answer.value().value_or(QJsonValue()).toObject();
            // Any other status, or none, is a good result without tokens, so a caller can tell
            // "not approved" from a failed request.
            if (o.value(QLatin1String("status")) != QJsonValue(QStringLiteral("approved")))
                return Result(std::optional<TokenPair>());
            const auto pair = TokenPair::fromJson(o);
            // An approval without its tokens cannot be used and must not look like a login still
            // waiting.
            if (!pair) return ApiFormatError{QStringLiteral("the answer holds no token pair")};
            return Result(pair);
        });
}

void ApiClient::customerTicket(const QString& token, const QString& gamenetId, QObject* context,
                               ApiCallback<QString> done) {
    then<QString>({QStringLiteral("POST"), QStringLiteral("/hub/customer-ticket"),
                   jsonText({{"gamenetId", gamenetId}}), 0, token},
                  context, std::move(done), [](ApiResult<ApiJson> answer) -> ApiResult<QString> {
                      if (!answer.ok()) return answer.failureAs<QString>();
                      const QJsonObject o = answer.value().value_or(QJsonValue()).toObject();
                      // An answer without a ticket gives an empty text as a good result, so the
                      // caller has to test for it.
                      return memberText(o, QStringLiteral("ticket"));
                  });
}

void ApiClient::hasNationalId(const QString& token, QObject* context,
                              ApiCallback<std::optional<bool>> done) {
    using Result = ApiResult<std::optional<bool>>;
    then<std::optional<bool>>(
        {QStringLiteral("GET"), QStringLiteral("/users/me/national-id"), std::nullopt,
         timeouts_.backgroundMs, token},
        context, std::move(done), [](ApiResult<ApiJson> answer) -> Result {
            // The result has three states: yes, no, and nothing for unknown. A refusal, a timeout
            // or a lost connection all count as unknown; only a format error is passed on as a
            // failure.
            if (answer.isApiError()) return Result(std::optional<bool>());
            if (!answer.ok()) return answer.failureAs<std::optional<bool>>();
            if (!answer.value() || !answer.value()->isObject())
                return Result(std::optional<bool>());
            // Only the JSON value true counts as yes. A missing member or the text "true" gives
            // no.
            return Result(std::optional<bool>(
                answer.value()->toObject().value(QLatin1String("has")) == QJsonValue(true)));
        });
}

void ApiClient::setNationalId(const QString& token, const QString& nationalId, QObject* context,
                              ApiCallback<ApiNone> done) {
    then<ApiNone>({QStringLiteral("PUT"), QStringLiteral("/users/me/national-id"),
                   jsonText({{"nationalId", nationalId}}), 0, token},
                  context, std::move(done), ignoreAnswer<ApiNone>());
}

void ApiClient::steamSessionKey(const QString& token, QObject* context,
                                ApiCallback<std::optional<SteamSessionKey>> done) {
    using Result = ApiResult<std::optional<SteamSessionKey>>;
    then<std::optional<SteamSessionKey>>(
        {QStringLiteral("GET"), QStringLiteral("/users/me/steam-session-key"), std::nullopt,
         timeouts_.backgroundMs, token},
        context, std::move(done), [](ApiResult<ApiJson> answer) -> Result {
            // A 404 is a failure here, unlike in steamVaultGet().
            if (!answer.ok()) return answer.failureAs<std::optional<SteamSessionKey>>();
            const QJsonObject o = answer.value().value_or(QJsonValue()).toObject();
            const QJsonValue id = o.value(QLatin1String("id"));
            const QJsonValue key = o.value(QLatin1String("key"));
            if (!id.isString() || !key.isString()) return Result(std::nullopt);
            const auto bytes = strictBase64(key.toString());
            // The key has to be exactly 32 bytes, which is 44 characters of padded base64. Any
            // other length is treated as no key, not as an error.
            if (!bytes || bytes->size() != 32) return Result(std::nullopt);
            return Result(SteamSessionKey{id.toString(), *bytes});
        });
}

void ApiClient::steamVaultGet(const QString& token, QObject* context,
                              ApiCallback<std::optional<QByteArray>> done) {
    using Result = ApiResult<std::optional<QByteArray>>;
    then<std::optional<QByteArray>>(
        {QStringLiteral("GET"), QStringLiteral("/users/me/steam-vault"), std::nullopt,
         timeouts_.backgroundMs, token},
        context, std::move(done), [](ApiResult<ApiJson> answer) -> Result {
            // Has to come before the general test: a 404 means that no vault is stored, which is a
            // good result with nothing in it.
            if (answer.isApiError() && answer.error().status == 404) return Result(std::nullopt);
            if (!answer.ok()) return answer.failureAs<std::optional<QByteArray>>();
            const QJsonValue blob =
                answer.value().value_or(QJsonValue()).toObject().value(QLatin1String("blob"));
            if (!blob.isString()) return Result(std::nullopt);
            // Text that is not valid base64 also gives nothing, so the caller cannot tell it from
            // a missing vault.
            return Result(strictBase64(blob.toString()));
        });
}

void ApiClient::steamVaultPut(const QString& token, const QByteArray& sealedVault, QObject* context,
                              ApiCallback<ApiNone> done) {
    // The bytes go out as given and are only put into base64, three bytes to four characters;
    // steamVaultGet() undoes just that step. Sealing them is up to the caller.
    then<ApiNone>({QStringLiteral("PUT"), QStringLiteral("/users/me/steam-vault"),
                   jsonText({{"blob", QString::fromLatin1(sealedVault.toBase64())}}), 0, token},
                  context, std::move(done), ignoreAnswer<ApiNone>());
}

void ApiClient::steamVaultDelete(const QString& token, QObject* context,
                                 ApiCallback<ApiNone> done) {
    then<ApiNone>(
        {QStringLiteral("DELETE"), QStringLiteral("/users/me/steam-vault"), std::nullopt, 0, token},
        context, std::move(done), ignoreAnswer<ApiNone>());
}

void ApiClient::revokeSteamSessionKey(const QString& token, QObject* context,
                                      ApiCallback<ApiNone> done) {
    then<ApiNone>({QStringLiteral("DELETE"), QStringLiteral("/users/me/steam-session-key"),
                   std::nullopt, 0, token},
                  context, std::move(done), ignoreAnswer<ApiNone>());
}

void ApiClient::gameDetail(const QString& slug, QObject* context,
                           ApiCallback<std::optional<QJsonObject>> done) {
    using Result = ApiResult<std::optional<QJsonObject>>;
    // The encoding keeps the slug inside one path segment: "a/b" becomes "a%2Fb" and cannot
    // address another route.
    const QString path =
        QStringLiteral("/games/") + QString::fromLatin1(QUrl::toPercentEncoding(slug));
    then<std::optional<QJsonObject>>(
        {QStringLiteral("GET"), path, std::nullopt, timeouts_.lookupMs}, context, std::move(done),
        [](ApiResult<ApiJson> answer) -> Result {
            // An unknown game is a good result with nothing in it. Other refusals stay failures,
            // so a caller can tell the two apart.
            if (answer.isApiError() && answer.error().status == 404) return Result(std::nullopt);
            if (!answer.ok()) return answer.failureAs<std::optional<QJsonObject>>();
            if (!answer.value() || !answer.value()->isObject()) return Result(std::nullopt);
            return Result(answer.value()->toObject());
        });
}

namespace {

// Lenient on purpose of use: a value that is no array gives an empty list, and items that are no
// objects are skipped without spoiling the rest.
QList<QJsonObject> objectsOf(const QJsonValue& value) {
    QList<QJsonObject> objects;
    if (!value.isArray()) return objects;
    for (const QJsonValue& item : value.toArray())
        if (item.isObject()) objects << item.toObject();
    return objects;
}

}  // namespace

void ApiClient::matchLauncherGames(const QStringList& names, const QList<qint64>& steamAppIds,
                                   QObject* context, ApiCallback<QList<QJsonObject>> done) {
    // Ids are added as 64-bit integers, so large ones do not pass through a double.
    QJsonArray ids;
    for (qint64 id : steamAppIds) ids.append(id);
    const QByteArray body =
        jsonText({{QStringLiteral("steamAppIds"), ids},
                  {QStringLiteral("names"), QJsonArray::fromStringList(names)}});
    then<QList<QJsonObject>>(
        {QStringLiteral("POST"), QStringLiteral("/games/launcher-match"), body}, context,
        std::move(done), [](ApiResult<ApiJson> answer) -> ApiResult<QList<QJsonObject>> {
            if (!answer.ok()) return answer.failureAs<QList<QJsonObject>>();
            // The answer is a bare array. Anything else reads as no matches, not as a failure.
            return objectsOf(answer.value().value_or(QJsonValue()));
        });
}

void ApiClient::featuredGames(QObject* context, ApiCallback<QList<QJsonObject>> done) {
    then<QList<QJsonObject>>(
        {QStringLiteral("GET"), QStringLiteral("/games/paged?pageSize=24&sort=rating")}, context,
        std::move(done), [](ApiResult<ApiJson> answer) -> ApiResult<QList<QJsonObject>> {
            if (!answer.ok()) return answer.failureAs<QList<QJsonObject>>();
            // Here the list sits inside an object, and an answer of another kind is a format
            // error. An object without items gives an empty list.
            if (!answer.value() || !answer.value()->isObject())
                return ApiFormatError{QStringLiteral("the featured games answer is no object")};
            return objectsOf(answer.value()->toObject().value(QLatin1String("items")));
        });
}

void ApiClient::wallpapers(QObject* context, ApiCallback<QStringList> done) {
    then<QStringList>(
        {QStringLiteral("GET"), QStringLiteral("/default-profile-images?kind=AGENT_WALLPAPER")},
        context, std::move(done), [](ApiResult<ApiJson> answer) -> ApiResult<QStringList> {
            if (!answer.ok()) return answer.failureAs<QStringList>();
            QStringList urls;
            for (const QJsonObject& o : objectsOf(answer.value().value_or(QJsonValue()))) {
                const QString url = memberText(o, QStringLiteral("url"));
                // Entries without an address are left out, and the others keep the cloud's order.
                if (!url.isEmpty()) urls << url;
            }
            return urls;
        });
}

void ApiClient::musicJamendoKey(QObject* context, ApiCallback<std::optional<QString>> done) {
    using Result = ApiResult<std::optional<QString>>;
    then<std::optional<QString>>(
        {QStringLiteral("GET"), QStringLiteral("/talk/music-config"), std::nullopt,
         timeouts_.backgroundMs},
        context, std::move(done), [](ApiResult<ApiJson> answer) -> Result {
            // A failed request returns before the relay is touched, so the settings from an
            // earlier answer stay in force.
            if (!answer.ok()) return answer.failureAs<std::optional<QString>>();
            // A good answer that is no object is read as an empty one, which clears the relay and
            // gives no client id.
            const bool isObject = answer.value() && answer.value()->isObject();
            const QJsonObject o = isObject ? answer.value()->toObject() : QJsonObject();
            auto textOf = [&o](const char* key) -> std::optional<QString> {
                const QJsonValue v = o.value(QLatin1String(key));
                if (v.isUndefined() || v.isNull()) return std::nullopt;
                return textForm(v);
            };
            // An answer without a relay clears the one set before.
            configureMusicProxy(textOf("musicProxyBase"), textOf("musicProxyKey"));
            const QJsonValue id = o.value(QLatin1String("jamendoClientId"));
            // A blank id counts as none, so a caller that receives one can use it without another
            // test.
            if (!id.isString() || id.toString().trimmed().isEmpty())
                return Result(std::optional<QString>());
            return Result(std::optional<QString>(id.toString().trimmed()));
        });
}

void ApiClient::fetchImage(const QString& url, QObject* context,
                           std::function<void(std::optional<QByteArray>)> done) {
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    // The same guard as in send(): the picture is dropped when its context has gone.
    auto finish = [hasContext, guard, done = std::move(done)](std::optional<QByteArray> bytes) {
        if (hasContext && !guard) return;
        done(std::move(bytes));
    };
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    // Plain HTTP is accepted from any host here, unlike in send(), because no token or customer
    // data goes along.
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        QTimer::singleShot(0, this, [finish] { finish(std::nullopt); });
        return;
    }
    // Pictures carry no credentials and often sit behind a redirecting CDN.
    QNetworkRequest req(address);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     int(QNetworkRequest::NoLessSafeRedirectPolicy));
    BoundedExchange exchange;
    exchange.deadlineMs = timeouts_.lookupMs;
    exchange.maxBytes = kMaxImageBytes;
    exchange.unfollowedRedirectAnswers = true;
    sendBounded(*http_, *clock_, req, exchange, this, [finish](const BoundedAnswer& outcome) {
        // Only a 200 with a body will do, so a redirect that was not followed ends up as no
        // picture.
        if (outcome.status != 200 || outcome.body.isEmpty() || outcome.body.size() > kMaxImageBytes)
            return finish(std::nullopt);
        const QByteArray type = outcome.contentType.value_or(QByteArray());
        // A missing content type is let through, but one that is given has to name an image; an
        // HTML error page sent with status 200 is refused this way.
        if (!type.isEmpty() && !type.startsWith("image/")) return finish(std::nullopt);
        finish(outcome.body);
    });
}

// The client is not owned and may be null; renewAfter401() then answers that a login is required.
CustomerAuth::CustomerAuth(ApiClient* api, QObject* parent) : QObject(parent), api_(api) {}

void CustomerAuth::setTokens(const TokenPair& pair) {
    access_ = pair.accessToken;
    refresh_ = pair.refreshToken;
}

void CustomerAuth::clear() {
    access_.reset();
    refresh_.reset();
    // Marks a refresh still under way as belonging to the old login. Its waiters stay queued and
    // are told to log in when it ends.
    ++generation_;
}

// Tells ahead of time whether renewAfter401() has something to offer: a refresh already running, a
// token newer than the refused one, or a refresh token to spend on the current one.
bool CustomerAuth::canRenew(const QString& usedToken) const {
    if (refreshing_) return true;
    if (access_ && !access_->isEmpty() && *access_ != usedToken) return true;
    return refresh_ && !refresh_->isEmpty() && access_ && *access_ == usedToken;
}

void CustomerAuth::renewAfter401(const QString& usedToken,
                                 std::function<void(ApiResult<QString>)> then) {
    // Two calls fail with token A and the first brings in B. The second arrives here still naming
    // A, finds B and gets it without spending the refresh token again.
    if (!refreshing_ && access_ && !access_->isEmpty() && *access_ != usedToken) {
        then(*access_);  // renewed by another call since this one started
        return;
    }
    waiting_.push_back(std::move(then));
    // The caller has joined the list and is answered with the others, so only one refresh runs at
    // a time.
    if (refreshing_) return;
    if (!api_ || !refresh_) {
        // The list is emptied before the callbacks run, so a waiter that asks again is put on a
        // new list and not on the one being walked.
        auto waiting = std::exchange(waiting_, {});
        for (auto& waiter : waiting) waiter(ApiException{texts::apiLoginRequired, std::nullopt});
        return;
    }
    refreshing_ = true;
    // Captured now and compared in the answer, so that a clear() in between is noticed.
    const quint64 generation = generation_;
    api_->refresh(*refresh_, this, [this, generation](ApiResult<TokenPair> pair) {
        // Reset before any waiter runs, so that one of them can start another refresh.
        refreshing_ = false;
        auto waiting = std::exchange(waiting_, {});
        if (generation != generation_) {
            // Signed out while the refresh ran: the new tokens belong to nobody.
            for (auto& waiter : waiting)
                waiter(ApiException{texts::apiLoginRequired, std::nullopt});
            return;
        }
        // Stored before the waiters are told, so whatever they start already sees the new pair.
        // After a failed refresh the old tokens stay in place.
        if (pair.ok()) setTokens(pair.value());
        for (auto& waiter : waiting)
            waiter(pair.ok() ? ApiResult<QString>(pair.value().accessToken)
                             : pair.failureAs<QString>());
    });
}

}  // namespace quillarene
