// What the PC's programs and Steam's files hand the Steam session: tasklist's verbose list, a
// reg query output, Steam's users file and an app manifest's download state.

#include "core/steam/session_cleaner.h"
#include "core/steam/steam_account_guard.h"
#include "core/steam/steam_watcher.h"
#include "fuzz_support.h"

using namespace quillarene;

QUILLARENE_FUZZ_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    for (const ProcInfo& row : parseTasklist(text))
        FUZZ_CHECK(!row.image.contains(QLatin1Char('\n')));
    if (const auto value = regValueIn(text, QStringLiteral("AutoLoginUser"))) {
        FUZZ_CHECK(!value->isEmpty());
        FUZZ_CHECK(*value == value->trimmed());
    }
    (void)regNumber(text);
    (void)mostRecentSteamUser(text);
    if (const auto progress = steamAppProgressOf(text)) {
        FUZZ_CHECK(progress->percent >= 0 && progress->percent <= 100);
        FUZZ_CHECK(progress->name.size() <= 60);
    }
    return 0;
}
