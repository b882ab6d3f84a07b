#pragma once

#include <QDateTime>
#include <optional>

#include "lan/game_transfer.h"
#include "lan/update_progress.h"
#include "lan/weather.h"
#include "support/fake_cloud.h"

namespace quillarene::test {

// What keeps a lock screen busy in the screens' rendered tests: a copy that never ends, an
// update on its way down and a sunny day in Tehran.

// A source PC that takes the connection and never answers: a copy from it stays on screen.
inline void answerNever(FakeCloud& source) {
    source.handler = [](const CloudRequest&) {
        CloudAnswer a;
        a.hang = true;
        return std::optional<CloudAnswer>(a);
    };
}

// "Quill Quest" from PC-05, through the source on loopback at `port`, valid for an hour.
inline CopyCommand copyOfQuillQuest(quint16 port, const QDateTime& now) {
    CopyCommand copy;
    copy.job = "job-12345678";
    copy.key = "local:quill";
    copy.name = "Quill Quest";
    copy.src = "PC-05";
    copy.host = "127.0.0.1";
    copy.port = port;
    copy.tok = "tok";
    copy.exp = now.toMSecsSinceEpoch() + 3'600'000;
    copy.act = true;
    return copy;
}

inline UpdateProgress updateAt42Percent() {
    UpdateProgress update;
    update.stage = "downloading";
    update.pct = 42;
    update.version = "1.4.0";
    return update;
}

inline WeatherInfo sunnyTehran(const QDateTime& now) {
    WeatherInfo wx;
    wx.t = 21.4;
    wx.c = 1;
    wx.d = true;
    wx.h = 35;
    wx.city = "تهران";
    wx.at = now.toUTC();
    return wx;
}

}  // namespace quillarene::test
