/*
 * Sends parts of a real file through FileTransmitWin32 over a loopback TCP connection and compares
 * the received bytes with the file's content. The fixture makes the socket pair and the file; a
 * test opens the file, calls start(), and then follows a pending send with poll() or whenEnded().
 * The other end has to be read meanwhile, because a send larger than the socket buffers cannot
 * finish until someone drains it.
 */
#include "game_share/transfer/server/file_transmit_win32.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillarene {
namespace {

namespace fs = std::filesystem;

std::string pattern(size_t size) {
    std::string out(size, '\0');
    // The shifted index changes the sequence from one 512-byte block to the next, so data taken
    // from a neighbouring block does not match: byte 0 is 13, while byte 512 is 13 ^ 1 = 12.
    for (size_t i = 0; i < size; ++i) out[i] = char((i * 7 + 13) ^ (i >> 9));
    return out;
}

// A connected pair over loopback; the sending end is non-blocking, as Qt leaves its sockets.
class FileTransmitWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_NE(listener, INVALID_SOCKET);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        int len = sizeof addr;
        // The address was bound with port 0, so the system chose a port; it is read back here for
        // connect().
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        reader_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // One thread can do both ends: the listen backlog completes the connection before accept()
        // is called.
        ASSERT_EQ(connect(reader_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        sender_ = accept(listener, nullptr, nullptr);
        closesocket(listener);
        ASSERT_NE(sender_, INVALID_SOCKET);
        u_long on = 1;
        ASSERT_EQ(ioctlsocket(sender_, FIONBIO, &on), 0);

        path_ = fs::temp_directory_path() /
                (L"quillarene-transmit-" + std::to_wstring(GetCurrentProcessId()) + L".bin");
        content_ = pattern(3 * 1024 * 1024 + 17);
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a test opens it.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << content_;
    }
    // Runs after a failed assertion in SetUp() too, hence the checks for sockets that were never
    // made and the remove() overload that does not throw.
    void TearDown() override {
        if (sender_ != INVALID_SOCKET) closesocket(sender_);
        if (reader_ != INVALID_SOCKET) closesocket(reader_);
        std::error_code ignored;
        fs::remove(path_, ignored);
        WSACleanup();
    }

    // Sends [offset, offset + length) in one transmit, reading the other end meanwhile.
    std::string transmit(FileTransmitWin32& t, std::int64_t offset, std::uint32_t length) {
        std::string got;
        FileTransmitWin32::Status status = t.start(sender_, offset, length);
        char buffer[64 * 1024];
        // Done can come while bytes still wait at the reader, so reading goes on until the full
        // length has arrived; a failure ends the loop early with whatever was received.
        while (status == FileTransmitWin32::Status::Pending || got.size() < length) {
            if (status == FileTransmitWin32::Status::Failed) break;
            u_long ready = 0;
            ioctlsocket(reader_, FIONREAD, &ready);
            if (ready > 0) {
                const int n = recv(reader_, buffer, int(sizeof buffer), 0);
                if (n <= 0) break;
                got.append(buffer, size_t(n));
            } else {
                // The wait is short because the event may not fire until more has been read; after
                // 10 ms the reader is looked at again.
                WaitForSingleObject(t.event(), 10);
            }
            if (status == FileTransmitWin32::Status::Pending) status = t.poll();
        }
        last_ = status;
        return got;
    }

    SOCKET reader_ = INVALID_SOCKET;
    SOCKET sender_ = INVALID_SOCKET;
    fs::path path_;
    std::string content_;
    FileTransmitWin32::Status last_ = FileTransmitWin32::Status::Failed;
};

TEST_F(FileTransmitWin32Test, SendsRangesOfTheFileInTurn) {
    FileTransmitWin32 t;
    ASSERT_TRUE(t.open(path_.wstring()));
    const struct {
        std::int64_t offset;
        // The ranges adjoin and end exactly at the end of the file: 100 + 2097152 + 1048493 =
        // 3145745 bytes, the size of content_.
        std::uint32_t length;
    } ranges[] = {{0, 100}, {100, 2 * 1024 * 1024}, {2 * 1024 * 1024 + 100, 1024 * 1024 - 83}};
    for (const auto& r : ranges) {
        const std::string got = transmit(t, r.offset, r.length);
        EXPECT_EQ(last_, FileTransmitWin32::Status::Done) << r.offset;
        EXPECT_EQ(t.sent(), r.length) << r.offset;
        EXPECT_TRUE(got == content_.substr(size_t(r.offset), r.length)) << r.offset;
    }
}

TEST_F(FileTransmitWin32Test, RefusesWhatCannotBeSent) {
    FileTransmitWin32 t;
    // No file yet, then one that is not there.
    EXPECT_EQ(t.start(sender_, 0, 10), FileTransmitWin32::Status::Failed);
    EXPECT_FALSE(t.open((path_.parent_path() / L"quillarene-none.bin").wstring()));
    EXPECT_EQ(t.start(sender_, 0, 10), FileTransmitWin32::Status::Failed);
    // From here the file is open, so each refusal below comes from the one bad argument: a
    // negative offset, a zero length or an invalid socket.
    ASSERT_TRUE(t.open(path_.wstring()));
    EXPECT_EQ(t.start(sender_, -1, 10), FileTransmitWin32::Status::Failed);
    EXPECT_EQ(t.start(sender_, 0, 0), FileTransmitWin32::Status::Failed);
    EXPECT_EQ(t.start(INVALID_SOCKET, 0, 10), FileTransmitWin32::Status::Failed);
    // Nothing in flight: nothing to poll.
    EXPECT_EQ(t.poll(), FileTransmitWin32::Status::Failed);
}

TEST_F(FileTransmitWin32Test, CallsBackOnceAPendingSendHasEnded) {
    FileTransmitWin32 t;
    ASSERT_TRUE(t.open(path_.wstring()));
    EXPECT_FALSE(t.whenEnded([] {}));  // nothing in flight
    // Nobody reads yet: three megabytes outgrow the socket's buffer.
    const std::uint32_t length = std::uint32_t(content_.size());
    ASSERT_EQ(t.start(sender_, 0, length), FileTransmitWin32::Status::Pending);
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Atomic because this thread does nothing but read and wait, so the callback arrives on
    // another one. It uses calls and ended by reference, so both must outlive it.
    std::atomic<int> calls{0};
    ASSERT_TRUE(t.whenEnded([&] {
        ++calls;
        SetEvent(ended);
    }));
    std::string got;
    char buffer[64 * 1024];
    while (got.size() < length) {
        const int n = recv(reader_, buffer, int(sizeof buffer), 0);
        if (n <= 0) break;
        got.append(buffer, size_t(n));
    }
    // The callback only tells that the send has ended; the status and the byte count are taken
    // with poll() and sent() afterwards.
    EXPECT_EQ(WaitForSingleObject(ended, 10'000), WAIT_OBJECT_0);
    EXPECT_EQ(t.poll(), FileTransmitWin32::Status::Done);
    EXPECT_EQ(t.sent(), length);
    EXPECT_TRUE(got == content_);
    // Leaves time for a wrong second call to show up in the count.
    Sleep(50);
    EXPECT_EQ(calls.load(), 1);
    CloseHandle(ended);
}

}  // namespace
}  // namespace quillarene
