/*
 * Registers two application classes so that QML can name them but not create them; a static flag
 * makes repeated calls do nothing.
 */
#include "ui/qml_types.h"

#include <QtQml>

#include "features/agent_app.h"
#include "features/boot_app.h"

namespace quillarene {

void registerQmlTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    constexpr const char* uri = "Quillarene";
    qmlRegisterUncreatableType<BootApp>(uri, 1, 0, "BootApp", QStringLiteral("made in C++"));
    qmlRegisterUncreatableType<AgentApp>(uri, 1, 0, "AgentApp", QStringLiteral("made in C++"));
}

}  // namespace quillarene
