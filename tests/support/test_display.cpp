#include "support/test_display.h"

#include <fcntl.h>
#include <sys/file.h>
#include <QByteArray>
#include <QRegularExpression>
#include <QString>

namespace quillarene::test {

void takeTestDisplay() {
    // ctest names the display it hands out as "id:<display number>,slots:1".
    const QString handed = QString::fromLatin1(qgetenv("CTEST_RESOURCE_GROUP_0_DISPLAY"));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(?:^|,)id:(\\d+)(?:,|$)")).match(handed);
    if (m.hasMatch()) qputenv("DISPLAY", ":" + m.captured(1).toLatin1());

    QByteArray name = qgetenv("DISPLAY");
    name.replace('/', '_').replace(':', '_');
    const QByteArray path = "/tmp/quillarene-test-display" + name + ".lock";
    // Kept open (and locked) until the process ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) ::flock(fd, LOCK_EX);
}

}  // namespace quillarene::test
