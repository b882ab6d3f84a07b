#include "lan/topup.h"

#include <QRegularExpression>
#include <QUrl>

#include "base/json_read.h"
#include "base/text_match.h"

namespace quillarene {
namespace {

const QStringList kStages = {
    "waiting-cashier", "waiting-payment", "waiting-transfer", "confirming", "done",
    "rejected",        "failed",          "expired",          "cancelled"};
const QStringList kTerminal = {"done", "rejected", "failed", "expired", "cancelled"};
const QStringList kWays = {"cashier", "online", "card"};

QString cutText(const QJsonValue& v, qsizetype max) {
    return v.isString() ? v.toString().left(max) : QString();
}

std::optional<QString> paymentUrl(const QJsonValue& v) {
    if (!v.isString()) return std::nullopt;
    const QString text = v.toString();
    if (text.size() > 600) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    // A payment page needs a host to be of any use as a QR code.
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

std::optional<CardInfo> CardInfo::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    static const QRegularExpression kNumber = anchoredRegex("[0-9]{16}");
    const QJsonValue n = o.value("n");
    if (!n.isString() || !fullMatch(kNumber, n.toString())) return std::nullopt;
    return CardInfo{n.toString(), cutText(o.value("h"), 60), cutText(o.value("b"), 40)};
}

OrderedJsonObject CardInfo::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("n", n);
    if (!h.isEmpty()) o.add("h", h);
    if (!b.isEmpty()) o.add("b", b);
    return o;
}

std::optional<TopupStatus> TopupStatus::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    TopupStatus s;
    const QJsonValue id = o.value("id");
    if (!id.isString() || id.toString().isEmpty() || id.toString().size() > 60) return std::nullopt;
    s.id = id.toString();
    const QJsonValue stage = o.value("stage");
    if (!stage.isString() || !kStages.contains(stage.toString())) return std::nullopt;
    s.stage = stage.toString();
    const QJsonValue amount = o.value("amount");
    if (!amount.isDouble() || !(amount.toDouble() >= 0 && amount.toDouble() <= 2'000'000))
        return std::nullopt;
    s.amount = jsonToInt64(amount);
    const QJsonValue via = o.value("via");
    if (!via.isString() || !kWays.contains(via.toString())) return std::nullopt;
    s.via = via.toString();

    s.url = paymentUrl(o.value("url"));
    s.label = cutText(o.value("label"), 200);
    const QJsonValue exp = o.value("exp");
    if (exp.isDouble()) s.exp = jsonToInt64(exp);
    const QJsonValue ex = o.value("ex");
    if (ex.isDouble() && ex.toDouble() > 0 && ex.toDouble() <= 2'001'000 && jsonToInt64(ex) > 0)
        s.ex = jsonToInt64(ex);
    s.card = CardInfo::fromJson(o.value("card"));
    return s;
}

OrderedJsonObject TopupStatus::toOrderedJson() const {
    OrderedJsonObject o;
    o.add("id", id).add("stage", stage).add("amount", amount).add("via", via);
    if (url) o.add("url", *url);
    o.add("label", label);
    if (exp) o.add("exp", *exp);
    if (ex) o.add("ex", *ex);
    if (card) o.add("card", card->toOrderedJson());
    return o;
}

bool TopupStatus::isTerminal() const { return kTerminal.contains(stage); }

}  // namespace quillarene
