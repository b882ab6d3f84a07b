#pragma once

#include <QString>
#include <optional>

namespace quillarene {

// The relay the music catalogues send their look-ups through, when the cloud names one.
struct MusicProxy {
    QString base;  // https address without a trailing "/"
    QString key;
};

// Sets the relay from the cloud's music configuration, or clears it: both values are trimmed
// (absent counts as empty) and kept only when both are non-empty and the base is https.
void configureMusicProxy(const std::optional<QString>& base, const std::optional<QString>& key);

// The current relay, or nothing.
std::optional<MusicProxy> musicProxy();

}  // namespace quillarene
