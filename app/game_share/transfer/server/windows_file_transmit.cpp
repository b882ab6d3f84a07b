/*
 * Sends a range of an opened file over a socket and hands the result back on this object's thread.
 * A send either settles inside start() or stays pending, and then the native wait posts onEnded(),
 * which polls the result and calls ended_.
 */
#include "game_share/transfer/server/windows_file_transmit.h"

#include <QDir>
#include <cstdint>

#include "game_share/transfer/server/file_transmit_win32.h"

namespace quillarene {

WindowsFileTransmit::WindowsFileTransmit(std::function<void(bool)> ended, QObject* parent)
    : QObject(parent), ended_(std::move(ended)), native_(std::make_unique<FileTransmitWin32>()) {}

WindowsFileTransmit::~WindowsFileTransmit() = default;

bool WindowsFileTransmit::open(const QString& path) {
    return native_->open(QDir::toNativeSeparators(path).toStdWString());
}

WindowsFileTransmit::Step WindowsFileTransmit::start(qintptr socket, qint64 offset, qint64 length) {
    // The native call takes a 32-bit length, so a longer range is refused here: 4294967296 would
    // become 0 in the cast.
    if (socket < 0 || length <= 0 || length > qint64(UINT32_MAX)) return Step::Failed;
    switch (native_->start(std::uintptr_t(socket), offset, std::uint32_t(length))) {
        case FileTransmitWin32::Status::Done:
            return Step::Sent;
        case FileTransmitWin32::Status::Failed:
            return Step::Failed;
        case FileTransmitWin32::Status::Pending:
            break;
    }
    // The wait's callback runs on a pool thread; the answer is taken on ours.
    // The object outlives the callback: its destructor removes the wait and waits for it.
    const bool waiting = native_->whenEnded([this] {
        // With this as context, a queued call not yet delivered is dropped when the object is
        // destroyed.
        QMetaObject::invokeMethod(
            this, [this] { onEnded(); }, Qt::QueuedConnection);
    });
    if (!waiting) return Step::Failed;
    return Step::Pending;
}

qint64 WindowsFileTransmit::sent() const { return qint64(native_->sent()); }

void WindowsFileTransmit::onEnded() {
    const FileTransmitWin32::Status status = native_->poll();
    if (status == FileTransmitWin32::Status::Pending) return;
    if (ended_) ended_(status == FileTransmitWin32::Status::Done);
}

}  // namespace quillarene
