// "reg query ... /s" listings, and the launcher entries the local scan makes of them.

#include "fuzz_support.h"
#include "game_share/library/local_library.h"
#include "game_share/library/reg_dump.h"

using namespace quillarene;

QUILLARENE_FUZZ_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<RegRecord> records = parseRegDump(fuzz::text(data, size));
    for (const RegRecord& r : records) {
        FUZZ_CHECK(r.key.startsWith(QLatin1String("HKEY_")));
        (void)r.lastSegment();
        (void)displayIconExecutable(r.value(QStringLiteral("DisplayIcon")));
    }
    QList<LaunchItem> items = gogItemsFrom(records);
    items += ubisoftItemsFrom(records);
    items += uninstallItemsFrom(records);
    (void)mergeLocalItems(items);
    return 0;
}
