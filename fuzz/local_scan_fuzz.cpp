// The other texts the local scan reads off the PC: Epic's ".item" manifests and the shortcut
// script's JSON output. The first byte picks the reader.

#include "fuzz_support.h"
#include "game_share/library/local_library.h"

using namespace quillarene;

QUILLARENE_FUZZ_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QString text = fuzz::text(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        if (const std::optional<LaunchItem> item = epicItem(text))
            FUZZ_CHECK(!item->name.isEmpty());
    } else if (const auto items = shortcutItemsFrom(text, QStringLiteral("C:\\Windows"))) {
        (void)mergeLocalItems(*items);
    }
    return 0;
}
