#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QLocalServer;

namespace quillarene {

inline constexpr const char* kSingleInstanceName = "QuillareneAgentSingleInstance";
inline constexpr const char* kDevInstanceName = "QuillareneAgentDevInstance";
inline constexpr const char* kMainWindowTitle = "Quillarene Agent";

// Makes sure only one agent runs. On Windows it is the named mutex (the second agent raises
// the first one's window by its title); elsewhere a lock file plus a local socket over which
// the second agent asks the first one to raise its window.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // name: the mutex name; lockDir (not on Windows): where the lock lives.
    explicit SingleInstanceGuard(QString name, QString lockDir = QString(),
                                 QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when this process may run. On false the running agent was asked to show itself.
    bool acquire();

    static QString nameFor(bool developer) {
        return QString::fromLatin1(developer ? kDevInstanceName : kSingleInstanceName);
    }

signals:
    // Another agent started and was refused: show and focus the window.
    void raiseRequested();

private:
    QString name_;
    QString lockDir_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace quillarene
