// "reg export" files (UTF-16 with its mark), and the launcher entries the local scan makes of
// their records.

#include "fuzz_support.h"
#include "game_share/library/local_library.h"
#include "game_share/library/reg_export.h"
#include "game_share/library/reg_export_text.h"

using namespace quillarene;

QUILLARENE_FUZZ_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto text = regexport::fileText(std::string_view(bytes.constData(), bytes.size()));
    const auto records = RegExport::recordsOf(bytes);
    FUZZ_CHECK(text.has_value() == records.has_value());
    if (!records) return 0;
    FUZZ_CHECK(size_t(records->size()) == regexport::parse(*text).size());
    for (const RegRecord& r : *records) {
        for (const QString& value : r.values) FUZZ_CHECK(!value.isEmpty());
        (void)r.lastSegment();
        (void)firstRecordValue(*records, QStringLiteral("InstallPath"));
        (void)displayIconExecutable(r.value(QStringLiteral("DisplayIcon")));
    }
    QList<LaunchItem> items = gogItemsFrom(*records);
    items += ubisoftItemsFrom(*records);
    items += uninstallItemsFrom(*records);
    (void)mergeLocalItems(items);
    return 0;
}
