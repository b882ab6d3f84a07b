#include "core/platform/dpapi_win32.h"

#include <windows.h>
// wincrypt.h needs windows.h first.
#include <wincrypt.h>

#include <cstring>
#include <new>

namespace quillarene {

void* DpapiCallsWin32::allocate(std::size_t size) { return ::LocalAlloc(LPTR, size); }

void DpapiCallsWin32::release(void* memory) { ::LocalFree(memory); }

bool DpapiCallsWin32::protect(void* in, void* entropy, void* out) {
    return ::CryptProtectData(static_cast<DATA_BLOB*>(in), nullptr,
                              static_cast<DATA_BLOB*>(entropy), nullptr, nullptr,
                              CRYPTPROTECT_UI_FORBIDDEN, static_cast<DATA_BLOB*>(out)) != FALSE;
}

bool DpapiCallsWin32::unprotect(void* in, void* entropy, void* out) {
    return ::CryptUnprotectData(static_cast<DATA_BLOB*>(in), nullptr,
                                static_cast<DATA_BLOB*>(entropy), nullptr, nullptr,
                                CRYPTPROTECT_UI_FORBIDDEN, static_cast<DATA_BLOB*>(out)) != FALSE;
}

void DpapiCallsWin32::localFree(void* memory) { ::LocalFree(memory); }

DpapiCallsWin32& DpapiCallsWin32::system() {
    static DpapiCallsWin32 calls;
    return calls;
}

namespace {

// Every native block of one call, released in reverse order however the call ends.
class CallMemory {
public:
    explicit CallMemory(DpapiCallsWin32& calls) : calls_(calls) {}
    ~CallMemory() {
        for (int i = count_ - 1; i >= 0; --i) calls_.release(blocks_[i]);
    }
    CallMemory(const CallMemory&) = delete;
    CallMemory& operator=(const CallMemory&) = delete;

    void* take(std::size_t size) {
        void* memory = calls_.allocate(size);
        if (!memory) throw std::bad_alloc();
        blocks_[count_++] = memory;
        return memory;
    }

    // A record pointing at a copy of bytes: the buffer is 1 byte for an empty string, the
    // count always the true length.
    DATA_BLOB* blobOf(const std::vector<unsigned char>& bytes) {
        auto* blob = static_cast<DATA_BLOB*>(take(sizeof(DATA_BLOB)));
        auto* buffer = static_cast<BYTE*>(take(bytes.empty() ? 1 : bytes.size()));
        if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
        blob->cbData = static_cast<DWORD>(bytes.size());
        blob->pbData = buffer;
        return blob;
    }

private:
    DpapiCallsWin32& calls_;
    void* blocks_[5] = {};
    int count_ = 0;
};

}  // namespace

std::optional<std::vector<unsigned char>> dpapiCryptWin32(const std::vector<unsigned char>& data,
                                                          const std::vector<unsigned char>& entropy,
                                                          bool protect, DpapiCallsWin32& calls) {
    CallMemory memory(calls);
    auto* out = static_cast<DATA_BLOB*>(memory.take(sizeof(DATA_BLOB)));
    DATA_BLOB* in = memory.blobOf(data);
    DATA_BLOB* extra = memory.blobOf(entropy);

    const bool done = protect ? calls.protect(in, extra, out) : calls.unprotect(in, extra, out);
    if (!done) return std::nullopt;
    std::vector<unsigned char> result;
    try {
        result.assign(out->pbData, out->pbData + out->cbData);
    } catch (...) {
        calls.localFree(out->pbData);
        throw;
    }
    calls.localFree(out->pbData);
    return result;
}

}  // namespace quillarene
