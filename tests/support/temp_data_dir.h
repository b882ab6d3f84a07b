#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quillarene::test {

// Points ProgramData and APPDATA at fresh temporary folders for one test; restores them after.
class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    QString programData() const { return programData_.path(); }
    QString appData() const { return appData_.path(); }

private:
    QTemporaryDir programData_;
    QTemporaryDir appData_;
    QByteArray oldProgramData_, oldAppData_;
    bool hadProgramData_, hadAppData_;
};

}  // namespace quillarene::test
