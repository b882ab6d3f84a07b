#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace quillarene {

// The native calls behind data protection, so tests can count what is allocated and released
// and make an allocation fail. The defaults are the real kernel32 and crypt32 functions.
class DpapiCallsWin32 {
public:
    virtual ~DpapiCallsWin32() = default;
    // Zero-filled memory of the given size; nullptr when none is left.
    virtual void* allocate(std::size_t size);
    virtual void release(void* memory);
    // CryptProtectData / CryptUnprotectData with the fixed arguments of dpapiCryptWin32; in and
    // entropy are DATA_BLOB*, out receives Windows' own buffer.
    virtual bool protect(void* in, void* entropy, void* out);
    virtual bool unprotect(void* in, void* entropy, void* out);
    // LocalFree of the output buffer Windows handed out.
    virtual void localFree(void* memory);

    static DpapiCallsWin32& system();
};

// Protects (or unprotects) data for the current Windows user with the given additional
// entropy: no prompt, no description, not bound to the machine. Nothing when Windows refuses
// (wrong user, wrong entropy, damaged data). A failed native allocation throws std::bad_alloc
// once everything the call had allocated is released again.
std::optional<std::vector<unsigned char>> dpapiCryptWin32(
    const std::vector<unsigned char>& data, const std::vector<unsigned char>& entropy, bool protect,
    DpapiCallsWin32& calls = DpapiCallsWin32::system());

}  // namespace quillarene
