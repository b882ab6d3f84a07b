// Steam's libraryfolders.vdf and appmanifest_*.acf texts, read as the library scan reads them.

#include "fuzz_support.h"
#include "game_share/library/steam_library.h"

using namespace quillarene;

QUILLARENE_FUZZ_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    const QStringList roots = libraryFolderPaths(text);
    for (const QString& root : roots) FUZZ_CHECK(!root.isEmpty());

    const AcfInstallInfo info = acfInstallInfo(text);
    if (info.buildId) FUZZ_CHECK(*info.buildId > 0);
    if (info.sizeOnDisk) FUZZ_CHECK(*info.sizeOnDisk > 0);
    if (const std::optional<AcfAppIdName> app = acfAppIdName(text)) {
        FUZZ_CHECK(!app->name.isEmpty());
        const LaunchItem item = steamItem(roots.value(0, QStringLiteral("C:\\Steam")), *app, info,
                                          QStringLiteral("https://cdn.example"));
        (void)item.coverUrls(ImageHosts{});
        (void)item.installDir();
    }
    return 0;
}
