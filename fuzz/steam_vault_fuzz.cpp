// A sealed Steam sign-in as the cloud hands it back, its JSON form, and Steam's local.vdf and
// config.vdf texts as the vault reads and rewrites them.

#include "core/platform/data_protection.h"
#include "core/steam/steam_vault.h"
#include "core/steam/steam_vdf.h"
#include "fuzz_support.h"

using namespace quillarene;

QUILLARENE_FUZZ_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray key(32, '\x07');

    (void)SteamVault::open(key, bytes);
    if (const auto snapshot = SteamSnapshot::fromJson(bytes)) {
        // What was read is written and read back with the same account, bytes and tokens.
        FUZZ_CHECK(isSteamAccountName(snapshot->account));
        const auto again = SteamSnapshot::fromJson(snapshot->toJson());
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->account == snapshot->account && again->local == snapshot->local &&
                   again->tokens == snapshot->tokens);
    }

    const QString text = fuzz::text(data, size);
    for (const QString& name : {QStringLiteral("ConnectCache"), QStringLiteral("Steam")}) {
        if (const auto block = findVdfBlock(text, name)) {
            FUZZ_CHECK(block->start < block->bodyStart && block->bodyStart < block->end);
            FUZZ_CHECK(block->end <= text.size());
        }
    }
    (void)stripConnectCache(text);
    (void)insertIntoSteamBlock(text, QStringLiteral("\"k\"\t\t\"v\""));
    for (const ConnectCacheEntry& entry : connectCacheEntries(text)) {
        FUZZ_CHECK(entry.hex.size() >= 16);
        (void)vaultHexBytes(entry.hex);
    }

    // Tokens of the text, unprotected and protected again into the text.
    const FakeDataProtection protection;
    SteamSnapshot snapshot;
    snapshot.account = QStringLiteral("fuzz_account");
    snapshot.tokens = unprotectConnectCache(text, snapshot.account, protection);
    snapshot.tokens.append({QStringLiteral("k1"), bytes.left(64), TokenEntropy::lowerCase});
    const auto built = buildLocalVdf(snapshot, text, protection);
    FUZZ_CHECK(built.has_value());
    return 0;
}
