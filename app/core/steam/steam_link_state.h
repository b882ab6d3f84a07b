#pragma once

namespace quillarene {

// The customer-facing Steam link states, in index order.
enum class SteamLinkState {
    checking,
    notInstalled,
    stopped,
    signedOut,
    noInternet,
    ready,
    downloading
};

}  // namespace quillarene
