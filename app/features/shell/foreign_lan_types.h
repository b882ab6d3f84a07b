#pragma once

// How the Quillarene QML module shows the hub's records. The layers below features stay free of QML
// registration: each of their types is named once, in one of the foreign_*_types.h headers beside
// this one.

#include <QtQml/qqmlregistration.h>

#include "lan/game_transfer.h"
#include "lan/topup.h"
#include "lan/update_progress.h"
#include "lan/weather.h"

namespace quillarene::foreign {

// The values the screens read from the controller.
struct UpdateProgressValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::UpdateProgress)
    QML_VALUE_TYPE(updateProgress)
};

struct CopyProgressValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::CopyProgress)
    QML_VALUE_TYPE(copyProgress)
};

struct TopupStatusValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::TopupStatus)
    QML_VALUE_TYPE(topupStatus)
};

struct CardInfoValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::CardInfo)
    QML_VALUE_TYPE(cardInfo)
};

struct WeatherInfoValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::WeatherInfo)
    QML_VALUE_TYPE(weatherInfo)
};

}  // namespace quillarene::foreign
