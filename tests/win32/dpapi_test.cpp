#include <gtest/gtest.h>
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <new>
#include <string>
#include <vector>

#include "core/platform/dpapi_win32.h"

using namespace quillarene;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The real calls, counted; allocation number failAt (from 1) fails.
class CountingCalls : public DpapiCallsWin32 {
public:
    void* allocate(std::size_t size) override {
        ++allocations;
        if (allocations == failAt) return nullptr;
        void* memory = DpapiCallsWin32::allocate(size);
        if (memory) {
            ++live;
            // Zero-filled, as every record and buffer must start.
            const auto* bytes = static_cast<const unsigned char*>(memory);
            for (std::size_t i = 0; i < size; ++i)
                if (bytes[i] != 0) ++dirty;
            sizes.push_back(size);
        }
        return memory;
    }
    void release(void* memory) override {
        --live;
        DpapiCallsWin32::release(memory);
    }
    bool protect(void* in, void* entropy, void* out) override {
        seen(in, entropy);
        const bool ok = DpapiCallsWin32::protect(in, entropy, out);
        if (ok) ++windowsBuffers;
        return ok;
    }
    bool unprotect(void* in, void* entropy, void* out) override {
        seen(in, entropy);
        const bool ok = DpapiCallsWin32::unprotect(in, entropy, out);
        if (ok) ++windowsBuffers;
        return ok;
    }
    void localFree(void* memory) override {
        --windowsBuffers;
        DpapiCallsWin32::localFree(memory);
    }

    int allocations = 0;
    int failAt = 0;
    int live = 0;
    int dirty = 0;
    int windowsBuffers = 0;
    bool entropyPassed = false;
    DWORD inCount = 0xffffffff;
    std::vector<std::size_t> sizes;

private:
    void seen(void* in, void* entropy) {
        entropyPassed = entropy != nullptr && static_cast<DATA_BLOB*>(entropy)->pbData != nullptr;
        inCount = static_cast<DATA_BLOB*>(in)->cbData;
    }
};

SIZE_T privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(),
                              reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters)))
        return 0;
    // Wine leaves PrivateUsage at 0; PagefileUsage is the same commit charge on Windows.
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

}  // namespace

TEST(Dpapi, RoundTripWithTheSameEntropy) {
    CountingCalls calls;
    const Bytes secret = bytesOf("a Steam login token \x01\x02\xff");
    const Bytes entropy = bytesOf("someaccount");
    const auto sealed = dpapiCryptWin32(secret, entropy, true, calls);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_NE(*sealed, secret);
    const auto opened = dpapiCryptWin32(*sealed, entropy, false, calls);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, secret);
    EXPECT_EQ(calls.live, 0);
    EXPECT_EQ(calls.windowsBuffers, 0);
    EXPECT_EQ(calls.dirty, 0);
}

TEST(Dpapi, AnotherEntropyIsRefused) {
    CountingCalls calls;
    const auto sealed = dpapiCryptWin32(bytesOf("token"), bytesOf("SomeAccount"), true, calls);
    ASSERT_TRUE(sealed.has_value());
    for (const std::string other : {"someaccount", "", "SomeAccount2"}) {
        EXPECT_FALSE(dpapiCryptWin32(*sealed, bytesOf(other), false, calls).has_value()) << other;
    }
    // Damaged data is refused too.
    Bytes damaged = *sealed;
    damaged.back() ^= 0x5a;
    EXPECT_FALSE(dpapiCryptWin32(damaged, bytesOf("SomeAccount"), false, calls).has_value());
    EXPECT_EQ(calls.live, 0);
    EXPECT_EQ(calls.windowsBuffers, 0);
}

TEST(Dpapi, EmptyDataAndEntropyPassAOneByteBufferWithCountZero) {
    CountingCalls calls;
    const auto sealed = dpapiCryptWin32({}, {}, true, calls);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(calls.inCount, 0u);
    EXPECT_TRUE(calls.entropyPassed);
    // Output record, input record and buffer, entropy record and buffer.
    ASSERT_EQ(calls.sizes.size(), 5u);
    EXPECT_EQ(calls.sizes[2], 1u);
    EXPECT_EQ(calls.sizes[4], 1u);
    const auto opened = dpapiCryptWin32(*sealed, {}, false, calls);
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->empty());
    EXPECT_EQ(calls.live, 0);
    EXPECT_EQ(calls.windowsBuffers, 0);
}

TEST(Dpapi, AFailedAllocationThrowsWithNothingLeftBehind) {
    for (int failAt = 1; failAt <= 5; ++failAt) {
        CountingCalls calls;
        calls.failAt = failAt;
        EXPECT_THROW(dpapiCryptWin32(bytesOf("token"), bytesOf("name"), true, calls),
                     std::bad_alloc)
            << failAt;
        EXPECT_EQ(calls.live, 0) << failAt;
        EXPECT_EQ(calls.windowsBuffers, 0) << failAt;
    }
}

TEST(Dpapi, ManyCallsKeepPrivateBytesFlat) {
    const Bytes secret = bytesOf("0123456789abcdef0123456789abcdef");
    const Bytes entropy = bytesOf("someaccount");
    const auto sealed = dpapiCryptWin32(secret, entropy, true);
    ASSERT_TRUE(sealed.has_value());
    // Warm up the heap and crypt32's own state before the baseline.
    for (int i = 0; i < 300; ++i) {
        (void)dpapiCryptWin32(secret, entropy, true);
        (void)dpapiCryptWin32(*sealed, entropy, false);
    }
    const SIZE_T before = privateBytes();
    ASSERT_GT(before, 0u);
    // Each call costs about 2 ms under wine (crypt32 acquires its provider every time), so the
    // count stays small and the bound scales with it: 10.5 bytes a call, far below the smallest
    // buffer, record or Windows output a call could leave behind.
    constexpr int kCalls = 3000;
    constexpr SIZE_T kBound = SIZE_T(kCalls) * 1024 * 1024 / 100000;
    int opened = 0, refused = 0;
    for (int i = 0; i < kCalls; ++i) {
        switch (i % 3) {
            case 0:
                opened += dpapiCryptWin32(*sealed, entropy, false).has_value();
                break;
            case 1:
                refused += !dpapiCryptWin32(*sealed, bytesOf("other"), false).has_value();
                break;
            default:
                (void)dpapiCryptWin32(secret, entropy, true);
        }
    }
    const SIZE_T after = privateBytes();
    EXPECT_EQ(opened, kCalls / 3);
    EXPECT_EQ(refused, kCalls / 3);
    EXPECT_LE(after, before + kBound) << "before " << before << " after " << after;
}
