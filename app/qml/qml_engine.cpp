#include "qml/qml_engine.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

#include "ui/images/agent_images.h"
#include "ui/style/qml_files.h"

// The module is a static library: its plugin is found only once imported here.
Q_IMPORT_QML_PLUGIN(QuillarenePlugin)

namespace quillarene {

void useQmlModule(QQmlEngine& engine) {
    engine.addImportPath(QString::fromLatin1(kQmlImportRoot));
    // Every engine reads the agent's pictures through one bounded store of its own.
    installAgentImages(engine, std::make_shared<ImageStore>());
}

}  // namespace quillarene
