#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "base/ordered_json.h"

namespace quillarene {

// The cafe's bank card for a card-to-card top-up.
struct CardInfo {
    Q_GADGET
    Q_PROPERTY(QString number MEMBER n)
    Q_PROPERTY(QString holder MEMBER h)
    Q_PROPERTY(QString bank MEMBER b)
public:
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
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString stage MEMBER stage)
    Q_PROPERTY(qint64 amount MEMBER amount)
    Q_PROPERTY(QString via MEMBER via)
    Q_PROPERTY(QString url READ urlText)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QVariant exact READ exactValue)
    Q_PROPERTY(QVariant card READ cardValue)
    Q_PROPERTY(bool terminal READ isTerminal)
public:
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
    QString urlText() const { return url.value_or(QString()); }
    QVariant exactValue() const { return ex ? QVariant(*ex) : QVariant(); }
    QVariant cardValue() const { return card ? QVariant::fromValue(*card) : QVariant(); }

    bool operator==(const TopupStatus&) const = default;
};

}  // namespace quillarene
