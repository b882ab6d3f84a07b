#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace quillarene {

class FileTransmitWin32;

// TransmitFile for the transfer server's bodies: one range of a file at a time from the
// system's file cache, overlapped, its end reported on the owner's thread. It has no meta
// object of its own: that would tie every build of the library to the Win32 binding.
class WindowsFileTransmit : public QObject {
public:
    enum class Step { Sent, Pending, Failed };

    // ended: a pending send ended, ok with sent() bytes taken, or failed.
    explicit WindowsFileTransmit(std::function<void(bool ok)> ended, QObject* parent = nullptr);
    // Cancels a send in flight and waits for it to stop.
    ~WindowsFileTransmit() override;

    // Qt keeps the file's Windows handle to itself: the send opens one of its own.
    bool open(const QString& path);
    // Sent: sent() bytes went at once. Pending: ended follows. Failed: nothing went.
    Step start(qintptr socket, qint64 offset, qint64 length);
    qint64 sent() const;

private:
    void onEnded();

    std::function<void(bool ok)> ended_;
    std::unique_ptr<FileTransmitWin32> native_;
};

}  // namespace quillarene
