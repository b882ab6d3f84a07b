/*
 * Sends a range of an open file through TransmitFile, one overlapped operation at a time. open()
 * supplies the file handle, start() fills the OVERLAPPED and launches the send, and poll() or the
 * destructor collects the result through finish(). The pending_ flag ties these together: while it
 * is set the system may still use the OVERLAPPED and the event, so open() and start() refuse to
 * run until finish() clears it.
 */
#include "game_share/transfer/server/file_transmit_win32.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <mswsock.h>
// clang-format on

#include "base/long_path.h"

namespace quillarene {
namespace {

// TransmitFile is an extension of the socket's provider; asking the provider for it spares a
// link to mswsock and works whatever provider the socket has.
LPFN_TRANSMITFILE transmitFileOf(SOCKET socket) {
    GUID id = WSAID_TRANSMITFILE;
    LPFN_TRANSMITFILE fn = nullptr;
    DWORD got = 0;
    if (WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &fn, sizeof fn, &got,
                 nullptr, nullptr) != 0)
        return nullptr;
    return fn;
}

void CALLBACK endedCallback(void* context, BOOLEAN) {
    auto* ended = static_cast<std::function<void()>*>(context);
    if (*ended) (*ended)();
}

}  // namespace

FileTransmitWin32::FileTransmitWin32() {
    // Manual-reset, so the event stays signalled after a send ends and a wait registered late
    // still fires; start() resets it.
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    overlapped_ = new OVERLAPPED{};
}

FileTransmitWin32::~FileTransmitWin32() {
    // The wait goes first, because its callback reads ended_ and it watches event_, which is
    // closed below.
    unregisterWait();
    if (pending_) {
        CancelIoEx(reinterpret_cast<HANDLE>(socket_), static_cast<OVERLAPPED*>(overlapped_));
        // Cancelling only asks the send to stop; the blocking finish keeps the OVERLAPPED alive
        // until the system is done with it.
        finish(true);
    }
    delete static_cast<OVERLAPPED*>(overlapped_);
    if (event_) CloseHandle(event_);
    if (file_) CloseHandle(file_);
}

bool FileTransmitWin32::open(const std::wstring& path) {
    if (pending_) return false;
    if (file_) CloseHandle(file_);
    file_ = nullptr;
    const HANDLE h =
        CreateFileW(longPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    file_ = h;
    return true;
}

FileTransmitWin32::Status FileTransmitWin32::start(std::uintptr_t socket, std::int64_t offset,
                                                   std::uint32_t length) {
    if (pending_ || !event_ || !file_ || offset < 0 || length == 0) return Status::Failed;
    const SOCKET s = static_cast<SOCKET>(socket);
    const LPFN_TRANSMITFILE transmit = transmitFileOf(s);
    if (!transmit) return Status::Failed;
    auto* ov = static_cast<OVERLAPPED*>(overlapped_);
    *ov = OVERLAPPED{};
    // The 64-bit offset travels as two halves: 5368709120 (5 GiB) gives OffsetHigh 1 and Offset
    // 1073741824.
    ov->Offset = DWORD(std::uint64_t(offset) & 0xffffffffu);
    ov->OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    ov->hEvent = event_;
    ResetEvent(event_);
    socket_ = socket;
    sent_ = 0;
    if (transmit(s, static_cast<HANDLE>(file_), length, 0, ov, nullptr, 0)) {
        // A send that completes at once still has its byte count read from the OVERLAPPED, so it
        // takes the same route through finish().
        pending_ = true;
        return finish(true);
    }
    const int error = WSAGetLastError();
    if (error != WSA_IO_PENDING && error != ERROR_IO_PENDING) return Status::Failed;
    pending_ = true;
    return Status::Pending;
}

void FileTransmitWin32::unregisterWait() {
    if (!wait_) return;
    // INVALID_HANDLE_VALUE makes this wait for a running callback, so whenEnded() or the
    // destructor called from inside that callback would deadlock.
    UnregisterWaitEx(static_cast<HANDLE>(wait_), INVALID_HANDLE_VALUE);
    wait_ = nullptr;
}

bool FileTransmitWin32::whenEnded(std::function<void()> callback) {
    unregisterWait();
    if (!pending_ || !event_) return false;
    // Replaced only after the old wait is gone, since the pool thread reads ended_ through the
    // pointer registered below.
    ended_ = std::move(callback);
    HANDLE wait = nullptr;
    if (!RegisterWaitForSingleObject(&wait, static_cast<HANDLE>(event_), endedCallback, &ended_,
                                     INFINITE, WT_EXECUTEONLYONCE))
        return false;
    wait_ = wait;
    return true;
}

FileTransmitWin32::Status FileTransmitWin32::poll() {
    if (!pending_) return Status::Failed;
    return finish(false);
}

FileTransmitWin32::Status FileTransmitWin32::finish(bool wait) {
    DWORD bytes = 0;
    DWORD flags = 0;
    const BOOL ok =
        WSAGetOverlappedResult(static_cast<SOCKET>(socket_), static_cast<OVERLAPPED*>(overlapped_),
                               &bytes, wait ? TRUE : FALSE, &flags);
    if (!ok && WSAGetLastError() == WSA_IO_INCOMPLETE) return Status::Pending;
    pending_ = false;
    sent_ = ok ? std::uint32_t(bytes) : 0;
    return ok ? Status::Done : Status::Failed;
}

}  // namespace quillarene
