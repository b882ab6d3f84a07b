#include "core/steam/steam_link.h"

#include "base/digits.h"

namespace quillarene {

namespace {
const QString kPercentSign = QStringLiteral("\u066A");
}

std::pair<std::optional<QString>, QString> SteamLink::labels() const {
    switch (state) {
        case SteamLinkState::checking:
            return {std::nullopt, QStringLiteral("بررسی Steam…")};
        case SteamLinkState::notInstalled:
            return {std::nullopt, QStringLiteral("Steam نصب نیست")};
        case SteamLinkState::stopped:
            return {std::nullopt, QStringLiteral("Steam خاموش است")};
        case SteamLinkState::signedOut:
            return {std::nullopt, QStringLiteral("Steam: حسابی وارد نشده")};
        case SteamLinkState::noInternet:
            return {account, QStringLiteral("Steam: اتصال به شبکه قطع است")};
        case SteamLinkState::ready:
            return {account, QStringLiteral("Steam متصل")};
        case SteamLinkState::downloading: {
            const QString title =
                percent ? QStringLiteral("Steam: دانلود ") + faDigits(*percent) + kPercentSign
                        : QStringLiteral("Steam: در حال دانلود");
            if (updating < 2) return {account, title};
            return {faDigits(updating) + QStringLiteral(" بازی"), title};
        }
    }
    return {std::nullopt, QString()};
}

SteamLink steamLinkOf(std::optional<int> percent, std::optional<bool> online,
                      const SteamStatus& status, int updating) {
    if (!status.installed) return {SteamLinkState::notInstalled, std::nullopt, 0, std::nullopt};
    if (!status.running) return {SteamLinkState::stopped, std::nullopt, 0, std::nullopt};
    if (!status.signedIn) return {SteamLinkState::signedOut, std::nullopt, 0, std::nullopt};
    if (online && !*online) return {SteamLinkState::noInternet, status.account, 0, std::nullopt};
    if (updating < 1) return {SteamLinkState::ready, status.account, 0, std::nullopt};
    return {SteamLinkState::downloading, status.account, updating, percent};
}

void SteamLinkNotifier::set(const SteamLink& link) {
    if (link == value_) return;
    value_ = link;
    emit changed();
}

}  // namespace quillarene
