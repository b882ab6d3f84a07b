#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quillarene {

// Sends one range of an open file over a connected socket with TransmitFile, from the system's
// file cache. The send is overlapped, so a full socket buffer never blocks the caller: it is
// started, then polled (or its event waited on) until it ends.
class FileTransmitWin32 {
public:
    enum class Status { Done, Pending, Failed };

    FileTransmitWin32();
    // Cancels a send still in flight and waits for it to stop.
    ~FileTransmitWin32();
    FileTransmitWin32(const FileTransmitWin32&) = delete;
    FileTransmitWin32& operator=(const FileTransmitWin32&) = delete;

    // Opens the file to send (by its long path form), for reading and shared with other readers.
    bool open(const std::wstring& path);
    // Starts sending length bytes of the open file from offset over socket (a SOCKET).
    Status start(std::uintptr_t socket, std::int64_t offset, std::uint32_t length);
    // After Pending: Done or Failed once the send has ended, else Pending; never waits.
    Status poll();
    // Bytes the last send that ended took.
    std::uint32_t sent() const { return sent_; }
    // Signalled when a pending send ends.
    void* event() const { return event_; }
    // After Pending: calls back once, on a thread of the system's pool, when the send has
    // ended (then poll() answers). The next call and the destructor remove the wait first,
    // waiting for a callback under way.
    bool whenEnded(std::function<void()> callback);

private:
    Status finish(bool wait);
    void unregisterWait();

    void* event_ = nullptr;
    void* file_ = nullptr;
    void* overlapped_ = nullptr;
    void* wait_ = nullptr;
    std::function<void()> ended_;
    std::uintptr_t socket_ = 0;
    bool pending_ = false;
    std::uint32_t sent_ = 0;
};

}  // namespace quillarene
