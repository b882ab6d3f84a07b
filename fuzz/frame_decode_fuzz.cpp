// Hub frames as they come off the WebSocket: the strict wire JSON reader, the canonical
// writer and Frame::decode, which all run before any signature is checked.

#include "base/wire_json.h"
#include "fuzz_support.h"
#include "lan/frame.h"

using namespace quillarene;

QUILLARENE_FUZZ_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString message = fuzz::text(data, size);

    if (const std::optional<WireJson> wire = WireJson::parse(message)) {
        // The canonical text of a parsed value is itself valid wire JSON with the same text.
        const QString canonical = canonicalJson(*wire);
        const std::optional<WireJson> again = WireJson::parse(canonical);
        FUZZ_CHECK(again);
        FUZZ_CHECK(canonicalJson(*again) == canonical);
        (void)canonicalJson(wire->toJsonValue());
    }

    const std::optional<Frame> frame = Frame::decode(message);
    if (!frame) return 0;
    const QByteArray key(32, '\x5a');
    (void)frame->verify(key);
    FUZZ_CHECK(frame->signedWith(key).verify(key));
    // The text signed straight from the message is the one its data give as a tree.
    FUZZ_CHECK(Frame(frame->f(), frame->s(), frame->y(), frame->r(), frame->data()).signingText() ==
               frame->signingText());

    // What the agent writes must read back as the same frame.
    if (const std::optional<QString> encoded = frame->encode()) {
        const std::optional<Frame> back = Frame::decode(*encoded);
        FUZZ_CHECK(back);
        FUZZ_CHECK(back->f() == frame->f() && back->s() == frame->s() && back->y() == frame->y());
        FUZZ_CHECK(back->r() == frame->r() && back->a() == frame->a() && back->g() == frame->g());
        FUZZ_CHECK(back->d() == frame->d());
    }
    return 0;
}
