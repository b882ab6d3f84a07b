#pragma once

namespace quillarene {

// What a music hot key asks for.
enum class MusicKeyAction { playPause, next, previous, volumeUp, volumeDown, mute };

// The hot-key poller as the music service drives it: polling runs exactly while a track is
// current.
class MusicHotkeyPolling {
public:
    virtual ~MusicHotkeyPolling() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isPolling() const = 0;
};

}  // namespace quillarene
