#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "core/cloud/api_texts.h"
#include "core/cloud/bounded_exchange.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace quillarene {

// A failure the cloud exchange ends in. The message is shown to the customer as it is; the
// status is absent when no HTTP answer was read (time-out, no connection) or for local refusals.
struct ApiException {
    QString message;
    std::optional<int> status;
};

// Not the cloud's refusal but an answer we cannot use: text that is not UTF-8, or an answer
// without the members an operation must read. Callers treat it as a programming-level failure.
struct ApiFormatError {
    QString what;
};

// The outcome of one cloud call: the value, or one of the two failures.
template <typename T>
class ApiResult {
public:
    ApiResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    ApiResult(ApiException e) : v_(std::in_place_index<1>, std::move(e)) {}
    ApiResult(ApiFormatError e) : v_(std::in_place_index<2>, std::move(e)) {}

    bool ok() const { return v_.index() == 0; }
    const T& value() const { return std::get<0>(v_); }
    T& value() { return std::get<0>(v_); }
    bool isApiError() const { return v_.index() == 1; }
    const ApiException& error() const { return std::get<1>(v_); }
    bool isFormatError() const { return v_.index() == 2; }
    const ApiFormatError& formatError() const { return std::get<2>(v_); }

    // The failure carried over to a result of another type; only for a result that is not ok.
    template <typename U>
    ApiResult<U> failureAs() const {
        if (isApiError()) return ApiResult<U>(error());
        return ApiResult<U>(formatError());
    }

private:
    std::variant<T, ApiException, ApiFormatError> v_;
};

using ApiNone = std::monostate;
// A decoded answer: nothing for an empty body or one that is not JSON.
using ApiJson = std::optional<QJsonValue>;

template <typename T>
using ApiCallback = std::function<void(ApiResult<T>)>;

struct TokenPair {
    QString accessToken;
    QString refreshToken;

    // Nothing unless both members are texts.
    static std::optional<TokenPair> fromJson(const QJsonValue& value);
};

// A device code the phone approves; the cloud's answer to deviceStart.
struct DeviceCode {
    QString code;
    QString pollToken;
    int expiresInSec = 180;
};

// A pending phone login as the lock screen shows it.
struct PhoneLogin {
    QString code;
    QString pollToken;
    QDateTime expiresAt;
    QString url;

    // answeredAt plus the code's lifetime; url is webBase + "/pc-login?code=" + code.
    static PhoneLogin fromDeviceCode(const DeviceCode& device, const QDateTime& answeredAt,
                                     const QString& webBase);
    // An 8-character code as "ABCD-EFGH", any other code unchanged.
    QString display() const;
};

struct SteamSessionKey {
    QString id;
    QByteArray key;  // 32 bytes
};

// Time-outs of the cloud calls. The whole exchange, up to the last byte of the answer, has to
// fit in them (a server that trickles bytes does not keep a call alive).
struct ApiTimeouts {
    int requestMs = 20000;    // what the customer waits for
    int backgroundMs = 8000;  // look-ups nobody waits for
    int lookupMs = 12000;     // catalogue look-ups, polls and images
};

// The client of the maker's cloud API: JSON over HTTPS (plain HTTP only to a loopback host),
// one optional bearer token per call. It holds no state between calls, so any number of calls
// may be in flight at once over the one network manager.
//
// Each call takes a context: when the context is destroyed before the answer, the callback is
// dropped. Callbacks always run later on the event loop, never inside the call.
class ApiClient : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxImageBytes = 2 * 1024 * 1024;
    // The largest JSON answer taken; the largest honest one is far smaller.
    static constexpr qint64 kMaxJsonBytes = 8 * 1024 * 1024;

    // Without a network manager the client makes its own. The base address is read from
    // Endpoints::apiBase() on each call.
    explicit ApiClient(QNetworkAccessManager* http = nullptr,
                       Clock* clock = &SystemClock::instance(), QObject* parent = nullptr);
    ~ApiClient() override;

    void setTimeouts(const ApiTimeouts& timeouts) { timeouts_ = timeouts; }
    const ApiTimeouts& timeouts() const { return timeouts_; }
    QNetworkAccessManager* network() const { return http_; }

    // One JSON exchange with the path (which may carry a query) appended to the base address.
    // method: GET, POST, PUT, PATCH, DELETE; anything else is sent as POST. An answer over
    // kMaxJsonBytes is dropped while it streams and fails as no connection.
    void request(const QString& method, const QString& path, const std::optional<QJsonValue>& body,
                 std::optional<int> timeoutMs, const std::optional<QString>& token,
                 QObject* context, ApiCallback<ApiJson> done);

    // Sign-in.
    void requestOtp(const QString& phone, QObject* context, ApiCallback<ApiNone> done);
    void verifyOtp(const QString& phone, const QString& code, QObject* context,
                   ApiCallback<TokenPair> done);
    void login(const QString& email, const QString& password, QObject* context,
               ApiCallback<TokenPair> done);
    void refresh(const QString& refreshToken, QObject* context, ApiCallback<TokenPair> done);
    void deviceStart(const QString& label, QObject* context, ApiCallback<DeviceCode> done);
    // Tokens once the phone approved the code, nothing while it waits.
    void devicePoll(const QString& code, const QString& pollToken, QObject* context,
                    ApiCallback<std::optional<TokenPair>> done);
    // The one-time ticket the hub takes ("" when the cloud gave none).
    void customerTicket(const QString& token, const QString& gamenetId, QObject* context,
                        ApiCallback<QString> done);

    // National id. hasNationalId never fails with an ApiException: any refusal is "unknown".
    void hasNationalId(const QString& token, QObject* context,
                       ApiCallback<std::optional<bool>> done);
    void setNationalId(const QString& token, const QString& nationalId, QObject* context,
                       ApiCallback<ApiNone> done);

    // Steam session key and the sealed Steam login kept in the cloud.
    void steamSessionKey(const QString& token, QObject* context,
                         ApiCallback<std::optional<SteamSessionKey>> done);
    void steamVaultGet(const QString& token, QObject* context,
                       ApiCallback<std::optional<QByteArray>> done);
    void steamVaultPut(const QString& token, const QByteArray& sealedVault, QObject* context,
                       ApiCallback<ApiNone> done);
    void steamVaultDelete(const QString& token, QObject* context, ApiCallback<ApiNone> done);
    void revokeSteamSessionKey(const QString& token, QObject* context, ApiCallback<ApiNone> done);

    // Catalogue. The records are handed over as the cloud's objects; the game libraries read
    // them into their own types and filter them.
    void gameDetail(const QString& slug, QObject* context,
                    ApiCallback<std::optional<QJsonObject>> done);
    void matchLauncherGames(const QStringList& names, const QList<qint64>& steamAppIds,
                            QObject* context, ApiCallback<QList<QJsonObject>> done);
    void featuredGames(QObject* context, ApiCallback<QList<QJsonObject>> done);
    void wallpapers(QObject* context, ApiCallback<QStringList> done);

    // Sets the music relay from the answer (clears it when the answer names none) and gives
    // the Jamendo client id, if any.
    void musicJamendoKey(QObject* context, ApiCallback<std::optional<QString>> done);

    // The bytes of an image at a full address, or nothing; never fails. Only a 200 answer of
    // 1 byte to 2 MiB whose content type is absent, empty or image/* counts.
    void fetchImage(const QString& url, QObject* context,
                    std::function<void(std::optional<QByteArray>)> done);

private:
    struct Call {
        Call(QString method, QString path, std::optional<QByteArray> body = std::nullopt,
             int timeoutMs = 0, std::optional<QString> token = std::nullopt)
            : method(std::move(method)),
              path(std::move(path)),
              body(std::move(body)),
              timeoutMs(timeoutMs),
              token(std::move(token)) {}
        QString method;
        QString path;
        std::optional<QByteArray> body;  // JSON text
        int timeoutMs = 0;               // 0: the request time-out
        std::optional<QString> token;
    };

    void send(Call call, QObject* context, ApiCallback<ApiJson> done);
    template <typename T>
    void then(Call call, QObject* context, ApiCallback<T> done,
              std::function<ApiResult<T>(ApiResult<ApiJson>)> read);
    static ApiResult<ApiJson> readOutcome(const BoundedAnswer& outcome);

    QNetworkAccessManager* http_;
    Clock* clock_;
    ApiTimeouts timeouts_;
};

template <typename T>
void ApiClient::then(Call call, QObject* context, ApiCallback<T> done,
                     std::function<ApiResult<T>(ApiResult<ApiJson>)> read) {
    send(std::move(call), context,
         [done = std::move(done), read = std::move(read)](ApiResult<ApiJson> answer) {
             done(read(std::move(answer)));
         });
}

// The signed-in customer's tokens and the rule for token-bearing calls: a call refused with
// 401 is run once more after one refresh of the tokens. Calls that meet a 401 together share
// one refresh, so the refresh token is spent once; a call whose 401 comes after the tokens
// were already renewed just retries with the new access token.
class CustomerAuth : public QObject {
    Q_OBJECT
public:
    template <typename T>
    using TokenCall = std::function<void(const QString& accessToken, ApiCallback<T> done)>;

    explicit CustomerAuth(ApiClient* api, QObject* parent = nullptr);

    std::optional<QString> accessToken() const { return access_; }
    std::optional<QString> refreshToken() const { return refresh_; }
    void setTokens(const TokenPair& pair);
    // Forgets both tokens; a refresh still running no longer writes them.
    void clear();

    template <typename T>
    void withAuth(TokenCall<T> call, QObject* context, ApiCallback<T> done);

private:
    // Whether a 401 met with usedToken can still be answered by new tokens.
    bool canRenew(const QString& usedToken) const;
    // Gives the access token to retry with after a 401 met with usedToken, starting the shared
    // refresh only when nobody has renewed the tokens since.
    void renewAfter401(const QString& usedToken, std::function<void(ApiResult<QString>)> then);

    QPointer<ApiClient> api_;
    std::optional<QString> access_;
    std::optional<QString> refresh_;
    bool refreshing_ = false;
    quint64 generation_ = 0;
    std::vector<std::function<void(ApiResult<QString>)>> waiting_;
};

template <typename T>
void CustomerAuth::withAuth(TokenCall<T> call, QObject* context, ApiCallback<T> done) {
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    auto finish = [hasContext, guard, done = std::move(done)](ApiResult<T> result) {
        if (hasContext && !guard) return;
        done(std::move(result));
    };
    if (!access_ || access_->isEmpty()) {
        QTimer::singleShot(0, this, [finish] {
            finish(ApiResult<T>(ApiException{texts::apiLoginRequired, std::nullopt}));
        });
        return;
    }
    const QString token = *access_;
    QPointer<CustomerAuth> self(this);
    call(token, [self, call, token, finish](ApiResult<T> first) {
        const bool unauthorized = first.isApiError() && first.error().status == 401;
        if (!self || !unauthorized || !self->canRenew(token)) return finish(std::move(first));
        self->renewAfter401(token, [call, finish](ApiResult<QString> renewed) {
            if (!renewed.ok()) return finish(renewed.template failureAs<T>());
            call(renewed.value(), finish);  // the retry's outcome is final
        });
    });
}

}  // namespace quillarene
