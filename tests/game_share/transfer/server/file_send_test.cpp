/*
 * Exercises sendFileRange and sendBytes over real local stream sockets and compares what arrives
 * with the bytes written to a file. The fixture makes a fresh 300,000-byte file for each test, and
 * SocketPair supplies a non-blocking sending end and a blocking receiving end. Data goes from the
 * file handle into one socket and is read back from the other, while the returned status tells a
 * full socket, a gone peer and an unsuitable source apart.
 */
#include "game_share/transfer/server/file_send.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "support/test_files.h"

using namespace quillarene;

namespace {

QByteArray pattern(qint64 size) {
    QByteArray out(size, Qt::Uninitialized);
    // The low byte of i * 7 + 13 repeats every 256 bytes, so the shift mixes in the block number
    // to make data from a wrong offset show. Offsets 0 and 256 both give 13, but offset 512 gives
    // 13 ^ 1 = 12.
    for (qint64 i = 0; i < size; ++i) out[i] = char((i * 7 + 13) ^ (i >> 9));
    return out;
}

// A connected pair of stream sockets; the sending end does not block, as Qt leaves it.
struct SocketPair {
    // Both ends stay -1 when socketpair fails, which ASSERT_GE(pair.send, 0) catches before the
    // socket is used.
    int send = -1;
    int recv = -1;
    SocketPair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
        send = fds[0];
        recv = fds[1];
        ::fcntl(send, F_SETFL, ::fcntl(send, F_GETFL) | O_NONBLOCK);
    }
    ~SocketPair() {
        if (send >= 0) ::close(send);
        if (recv >= 0) ::close(recv);
    }
    QByteArray read(qint64 n) const {
        QByteArray out;
        char buffer[65536];
        // Blocks until n bytes have come or the peer closes. With n = 0 it returns without
        // touching the socket, where a read would hang. One read may take more than n, so surplus
        // bytes show up in the comparison.
        while (out.size() < n) {
            const ssize_t got = ::read(recv, buffer, sizeof buffer);
            if (got <= 0) break;
            out.append(buffer, got);
        }
        return out;
    }
};

class FileSendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        content_ = pattern(300'000);
        ASSERT_TRUE(quillarene::test::writeBytes(tmp_.path() + "/f.bin", content_));
        file_.setFileName(tmp_.path() + "/f.bin");
        ASSERT_TRUE(file_.open(QIODevice::ReadOnly));
    }
    // Declared before file_, so the file is closed before the directory is removed.
    QTemporaryDir tmp_;
    QByteArray content_;
    QFile file_;
};

}  // namespace

TEST_F(FileSendTest, SendsTheAskedRangeAndSaysWhenTheFileEnds) {
    ASSERT_TRUE(hasFileSend());
    SocketPair pair;
    ASSERT_GE(pair.send, 0);
    const struct {
        qint64 offset;
        qint64 length;
        // The file ends at 300,000: asking for 100 bytes at 299,990 sends 10, and starting right
        // at the end is still Sent, with 0 bytes.
        qint64 expected;
    } rows[] = {{0, 1000, 1000}, {1000, 50'000, 50'000}, {299'990, 100, 10}, {300'000, 10, 0}};
    for (const auto& row : rows) {
        const FileSendStep step = sendFileRange(pair.send, file_.handle(), row.offset, row.length);
        EXPECT_EQ(step.status, FileSendStep::Sent) << row.offset;
        EXPECT_EQ(step.bytes, row.expected) << row.offset;
        EXPECT_EQ(pair.read(step.bytes), content_.mid(row.offset, row.expected)) << row.offset;
    }
}

TEST_F(FileSendTest, AFullSocketWaitsAGonePeerFailsAndAPipeIsNoFile) {
    SocketPair pair;
    ASSERT_GE(pair.send, 0);
    // Fill the socket until the kernel holds no more.
    FileSendStep step{FileSendStep::Sent, 1};
    // Nobody reads the other end, so the socket must fill up; the cap on rounds keeps a send that
    // never blocks from looping forever.
    for (int i = 0; i < 10000 && step.status == FileSendStep::Sent; ++i)
        step = sendFileRange(pair.send, file_.handle(), 0, 300'000);
    EXPECT_EQ(step.status, FileSendStep::WouldBlock);

    // The peer goes: the send fails, and no SIGPIPE ends this process.
    ::close(pair.recv);
    // Keeps the destructor from closing this number again, since the pipe opened below may have
    // been given it.
    pair.recv = -1;
    EXPECT_EQ(sendFileRange(pair.send, file_.handle(), 0, 1000).status, FileSendStep::Failed);
    EXPECT_EQ(sendBytes(pair.send, "x", 1, false), -1);

    // What cannot be mapped from the file cache is left to the copy through user space.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    SocketPair other;
    EXPECT_EQ(sendFileRange(other.send, fds[0], 0, 10).status, FileSendStep::Unsupported);
    EXPECT_EQ(sendFileRange(other.send, -1, 0, 10).status, FileSendStep::Unsupported);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(FileSendTest, HeadBytesGoOutWithTheBodyThatFollows) {
    SocketPair pair;
    ASSERT_GE(pair.send, 0);
    EXPECT_EQ(sendBytes(pair.send, "HEAD\r\n\r\n", 8, true), 8);
    const FileSendStep step = sendFileRange(pair.send, file_.handle(), 0, 100);
    EXPECT_EQ(step.bytes, 100);
    // Waits for 8 + 100 bytes, so it does not matter whether head and body arrive in one piece or
    // two.
    EXPECT_EQ(pair.read(108), "HEAD\r\n\r\n" + content_.left(100));
}
