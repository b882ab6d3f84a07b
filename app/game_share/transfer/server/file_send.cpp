#include "game_share/transfer/server/file_send.h"

#include <cerrno>

#include "base/platform.h"

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <time.h>
#endif

namespace quillarene {

// sendfile and send with Linux's flags; defined on Linux only.
FileSendStep sendFileRangeLinux(qintptr socket, int fileDescriptor, qint64 offset, qint64 length);
qint64 sendBytesLinux(qintptr socket, const char* data, qint64 size, bool more);

#ifdef Q_OS_LINUX

namespace {

// sendfile has no MSG_NOSIGNAL: a peer that reset the connection would raise SIGPIPE and end
// the process. The signal is blocked for the call and, if it came, taken off again.
class SigPipeGuard {
public:
    SigPipeGuard() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        // While the signal was open to this thread none could be waiting for it; only an
        // already blocked one may hold someone else's.
        if (sigismember(&old_, SIGPIPE) == 1) {
            sigset_t pending;
            sigemptyset(&pending);
            sigpending(&pending);
            wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        }
    }
    ~SigPipeGuard() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    void takeOurs() {
        if (wasPending_) return;
        const timespec none{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
        }
    }

private:
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_ = false;
};

}  // namespace

FileSendStep sendFileRangeLinux(qintptr socket, int fileDescriptor, qint64 offset, qint64 length) {
    if (socket < 0 || fileDescriptor < 0 || offset < 0 || length <= 0)
        return {FileSendStep::Unsupported, 0};
    SigPipeGuard guard;
    for (;;) {
        off_t at = off_t(offset);
        const ssize_t n = ::sendfile(int(socket), fileDescriptor, &at, size_t(length));
        if (n >= 0) return {FileSendStep::Sent, qint64(n)};
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) return {FileSendStep::WouldBlock, 0};
        if (error == EINVAL || error == ENOSYS || error == EOVERFLOW || error == EOPNOTSUPP ||
            error == ESPIPE)
            return {FileSendStep::Unsupported, 0};
        if (error == EPIPE) guard.takeOurs();
        return {FileSendStep::Failed, 0};
    }
}

qint64 sendBytesLinux(qintptr socket, const char* data, qint64 size, bool more) {
    if (size <= 0) return 0;
    const int flags = MSG_NOSIGNAL | (more ? MSG_MORE : 0);
    for (;;) {
        const ssize_t n = ::send(int(socket), data, size_t(size), flags);
        if (n >= 0) return qint64(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

#endif

// On Windows the transfer server drives TransmitFile itself; elsewhere than Linux and Windows
// the server copies through user space.
bool hasFileSend() { return kLinuxBuild || kWindowsBuild; }

bool hasRawSend() { return kLinuxBuild; }

FileSendStep sendFileRange(qintptr socket, int fileDescriptor, qint64 offset, qint64 length) {
    if constexpr (kLinuxBuild) return sendFileRangeLinux(socket, fileDescriptor, offset, length);
    return {FileSendStep::Unsupported, 0};
}

qint64 sendBytes(qintptr socket, const char* data, qint64 size, bool more) {
    if constexpr (kLinuxBuild) return sendBytesLinux(socket, data, size, more);
    return -1;
}

}  // namespace quillarene
