#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "base/ordered_json.h"

namespace quillarene {

// The cafe's bank card for a card-to-card top-up.
struct CardInfo {
    QString n;  // 16 ASCII digits
    QString h;  // holder, at most 60 code units
    QString b;  // bank, at most 40 code units

    // Nothing when the value is not an object or n is not 16 digits.
    static std::optional<CardInfo> fromJson(const QJsonValue& value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    bool operator==(const CardInfo&) const = default;
};

// One balance top-up as the hub reports it (the data of a "topup" command).
struct TopupStatus {
    QString id;
    QString stage;  // waiting-cashier, waiting-payment, waiting-transfer, confirming, or terminal
    qint64 amount = 0;
    QString via;                 // cashier, online, card
    std::optional<QString> url;  // https payment page
    QString label;
    std::optional<qint64> exp;
    std::optional<qint64> ex;  // exact card-to-card amount
    std::optional<CardInfo> card;

    // Nothing when the value is not an object or id, stage, amount or via breaks its rule.
    static std::optional<TopupStatus> fromJson(const QJsonValue& value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const { return toOrderedJson().toJsonObject(); }

    bool isTerminal() const;
    bool isPending() const { return !isTerminal(); }

    bool operator==(const TopupStatus&) const = default;
};

}  // namespace quillarene
