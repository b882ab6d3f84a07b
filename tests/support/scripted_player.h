#pragma once

#include "music/music_player.h"

namespace quillarene::test {

// A player whose every step succeeds on the next turn of the event loop, and whose loads end
// as their address says: one holding "hang" never gets ready, one holding "fail" reports a
// failure before its done runs.
class ScriptedPlayer : public MusicPlayer {
public:
    quint64 setUrl(const QString& address, Done done) override;
    void play(Done done) override { later(std::move(done)); }
    void pause(Done done) override { later(std::move(done)); }
    void stop(Done done) override { later(std::move(done)); }
    void seek(qint64, Done done) override { later(std::move(done)); }
    void setVolume(double, Done done) override { later(std::move(done)); }
    std::optional<qint64> position() const override { return 0; }
    bool ready() const override { return true; }

private:
    void later(Done done);
    quint64 loads_ = 0;
};

}  // namespace quillarene::test
