#pragma once

#include <QtGlobal>

namespace quillarene {

// One step of sending a file's bytes to a socket straight from the system's file cache
// (sendfile on Linux, TransmitFile on Windows), without a copy through this process.
struct FileSendStep {
    enum Status {
        Sent,         // bytes left for the socket (0: the file ended early)
        WouldBlock,   // the socket's buffer is full; wait until it can be written
        Unsupported,  // this file or socket cannot be sent so; copy through user space
        Failed,       // the connection is gone
    };
    Status status = Failed;
    qint64 bytes = 0;
};

// Sends up to length bytes of the open file (its descriptor) from offset to the connected,
// non-blocking socket. A peer that has gone raises no signal.
FileSendStep sendFileRange(qintptr socket, int fileDescriptor, qint64 offset, qint64 length);

// Writes bytes to the non-blocking socket, returning how many it took (0 when its buffer is
// full) or -1 when the connection is gone. With more, the kernel holds them for what follows,
// so a head and a small body leave in one segment.
qint64 sendBytes(qintptr socket, const char* data, qint64 size, bool more);

// True when this system has a zero-copy path for file bodies (on Windows the transfer server
// drives TransmitFile itself).
bool hasFileSend();
// True when sendBytes works here.
bool hasRawSend();

}  // namespace quillarene
