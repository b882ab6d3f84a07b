#include "support/temp_data_dir.h"

namespace quillarene::test {

TempDataDir::TempDataDir()
    : oldProgramData_(qgetenv("ProgramData")),
      oldAppData_(qgetenv("APPDATA")),
      hadProgramData_(qEnvironmentVariableIsSet("ProgramData")),
      hadAppData_(qEnvironmentVariableIsSet("APPDATA")) {
    qputenv("ProgramData", programData_.path().toUtf8());
    qputenv("APPDATA", appData_.path().toUtf8());
}

TempDataDir::~TempDataDir() {
    if (hadProgramData_)
        qputenv("ProgramData", oldProgramData_);
    else
        qunsetenv("ProgramData");
    if (hadAppData_)
        qputenv("APPDATA", oldAppData_);
    else
        qunsetenv("APPDATA");
}

}  // namespace quillarene::test
