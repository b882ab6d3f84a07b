#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <memory>

#include "music/music_key_action.h"

namespace quillarene {

class Clock;
class Timer;

// One row of the fixed binding table.
struct MusicKeyBinding {
    MusicKeyAction action;
    int vk;        // Windows virtual-key code
    bool ctrlAlt;  // needs Ctrl+Alt (and no Shift, no Windows key)
    bool repeat;   // fires on every poll while held
};

const std::array<MusicKeyBinding, 9>& musicKeyBindings();

// Media keys and Ctrl+Alt combinations while any program has the focus: the key state is
// polled (no system hot key, no keyboard hook) and each press becomes one action.
class MusicHotkeys : public QObject, public MusicHotkeyPolling {
    Q_OBJECT
public:
    using ActionCallback = std::function<void(MusicKeyAction)>;
    using KeyReader = std::function<bool(int vk)>;

    static constexpr int kPollMs = 120;

    MusicHotkeys(ActionCallback action, Clock& clock, KeyReader reader = systemKeyReader(),
                 QObject* parent = nullptr);
    ~MusicHotkeys() override;

    void start() override;
    // Forgets the held keys too: a key held across a stop and a start is a new press.
    void stop() override;
    bool isPolling() const override;
    // One tick.
    void poll();

    // The asynchronous key state on Windows; elsewhere no key is ever down.
    static KeyReader systemKeyReader();
    // The keyboard as Windows sees it, whichever program has the focus.
    static KeyReader windowsKeyReader();

private:
    ActionCallback action_;
    Clock& clock_;
    KeyReader reader_;
    std::unique_ptr<Timer> timer_;
    unsigned held_ = 0;  // bit i: binding i is held
    unsigned stops_ = 0;
};

}  // namespace quillarene
