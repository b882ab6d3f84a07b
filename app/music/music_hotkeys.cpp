#include "music/music_hotkeys.h"

#include "base/clock.h"

#include "base/platform.h"

namespace quillarene {
namespace {

constexpr int kShift = 0x10;
constexpr int kCtrl = 0x11;
constexpr int kAlt = 0x12;
constexpr int kLeftWin = 0x5B;
constexpr int kRightWin = 0x5C;

}  // namespace

const std::array<MusicKeyBinding, 9>& musicKeyBindings() {
    static const std::array<MusicKeyBinding, 9> table{{
        {MusicKeyAction::playPause, 0xB3, false, false},
        {MusicKeyAction::next, 0xB0, false, false},
        {MusicKeyAction::previous, 0xB1, false, false},
        {MusicKeyAction::playPause, 0x20, true, false},
        {MusicKeyAction::next, 0x27, true, false},
        {MusicKeyAction::previous, 0x25, true, false},
        {MusicKeyAction::volumeUp, 0x26, true, true},
        {MusicKeyAction::volumeDown, 0x28, true, true},
        {MusicKeyAction::mute, 0x4D, true, false},
    }};
    return table;
}

MusicHotkeys::MusicHotkeys(ActionCallback action, Clock& clock, KeyReader reader, QObject* parent)
    : QObject(parent), action_(std::move(action)), clock_(clock), reader_(std::move(reader)) {}

MusicHotkeys::~MusicHotkeys() = default;

MusicHotkeys::KeyReader MusicHotkeys::systemKeyReader() {
    if constexpr (kWindowsBuild) return windowsKeyReader();
    return [](int) { return false; };
}

void MusicHotkeys::start() {
    if (timer_) return;
    timer_ = clock_.createTimer();
    connect(timer_.get(), &Timer::timeout, this, &MusicHotkeys::poll);
    timer_->start(kPollMs);
}

void MusicHotkeys::stop() {
    timer_.reset();
    held_ = 0;
    ++stops_;
}

bool MusicHotkeys::isPolling() const { return timer_ != nullptr; }

void MusicHotkeys::poll() {
    if (!reader_) return;
    // The right Windows key is read only while the left one is up.
    const bool modifiers = reader_(kCtrl) && reader_(kAlt) && !reader_(kShift) &&
                           !reader_(kLeftWin) && !reader_(kRightWin);
    const auto& table = musicKeyBindings();
    unsigned fired = 0;  // bit per action
    for (std::size_t i = 0; i < table.size(); ++i) {
        const MusicKeyBinding& b = table[i];
        const unsigned bit = 1u << i;
        if ((b.ctrlAlt && !modifiers) || !reader_(b.vk)) {
            held_ &= ~bit;
            continue;
        }
        const bool edge = (held_ & bit) == 0;
        held_ |= bit;
        const unsigned actionBit = 1u << static_cast<unsigned>(b.action);
        if ((edge || b.repeat) && (fired & actionBit) == 0) {
            fired |= actionBit;
            const unsigned stops = stops_;
            if (action_) action_(b.action);
            // The callback may have stopped the polling: then nothing stays held.
            if (stops_ != stops) return;
        }
    }
}

}  // namespace quillarene
