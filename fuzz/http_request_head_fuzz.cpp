// The request head a LAN peer sends the transfer server, read before any token is checked.

#include "fuzz_support.h"
#include "game_share/transfer/server/http_request.h"

QUILLARENE_FUZZ_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray head(reinterpret_cast<const char*>(data), qsizetype(size));
    bool keepAlive = false;
    const auto request = quillarene::HttpRequestHead::parse(head, &keepAlive);
    (void)request;
    return 0;
}
