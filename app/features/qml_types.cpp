/*
 * Registers the C++ classes under one QML module, in three groups: types QML may name but not
 * create, singletons, and visual items it can instantiate. It has to run before an engine loads
 * QML that imports the module. Singletons differ in ownership: Theme and Toast are single objects
 * shared by the engines, while the others are created per engine.
 */
#include "features/qml_types.h"

#include <QtQml>

#include "core/controller.h"
#include "features/admin_hotkey.h"
#include "features/agent_app.h"
#include "features/boot_app.h"
#include "features/boot_painters.h"
#include "features/dashboard_services.h"
#include "ui/backdrop.h"
#include "ui/brand.h"
#include "ui/glyph.h"
#include "ui/gradient_box.h"
#include "ui/kit.h"
#include "ui/otp_code.h"
#include "ui/palette_scope.h"
#include "ui/qr_view.h"
#include "ui/shadow.h"
#include "ui/text_swap.h"
#include "ui/toast.h"
#include "ui/wheel_hscroll.h"

namespace quillarene {

namespace {

// A process-wide object handed to every engine; the engines never own it.
template <typename T>
QObject* shared(T& object, QQmlEngine* engine) {
    // An engine otherwise takes ownership of the object a singleton callback returns and would
    // delete this shared one when it is destroyed.
    QQmlEngine::setObjectOwnership(&object, QQmlEngine::CppOwnership);
    Q_UNUSED(engine);
    return &object;
}

}  // namespace

void registerQmlTypes() {
    // Makes repeated calls harmless: the second one returns before registering anything.
    static bool done = false;
    if (done) return;
    done = true;
    constexpr const char* uri = "Quillarene";
    // The message QML reports when a document tries to create one of the uncreatable types.
    const QString cpp = QStringLiteral("made in C++");
    // Registering the class still lets QML use it as a property type and reach its enums, while
    // the instances come from C++.
    qmlRegisterUncreatableType<BootApp>(uri, 1, 0, "BootApp", cpp);
    qmlRegisterUncreatableType<AgentApp>(uri, 1, 0, "AgentApp", cpp);
    qmlRegisterUncreatableType<AdminHotkey>(uri, 1, 0, "AdminHotkey", cpp);
    qmlRegisterUncreatableType<DashboardServices>(uri, 1, 0, "DashboardServices", cpp);
    qmlRegisterUncreatableType<AgentController>(uri, 1, 0, "AgentController", cpp);
    qmlRegisterUncreatableType<PaletteScope>(uri, 1, 0, "PaletteScope", cpp);
    qmlRegisterUncreatableType<ThemeController>(uri, 1, 0, "ThemeController", cpp);

    qmlRegisterSingletonType<AnimatedPaletteScope>(
        uri, 1, 0, "Theme", [](QQmlEngine* e, QJSEngine*) -> QObject* {
            return shared(AnimatedPaletteScope::application(), e);
        });
    qmlRegisterSingletonType<Toast>(uri, 1, 0, "Toast", [](QQmlEngine* e, QJSEngine*) -> QObject* {
        return shared(Toast::instance(), e);
    });
    // A fresh object without a set ownership, so the engine that asked for it also deletes it.
    qmlRegisterSingletonType<Kit>(uri, 1, 0, "Kit",
                                  [](QQmlEngine*, QJSEngine*) -> QObject* { return new Kit; });
    qmlRegisterSingletonType<Fa>(uri, 1, 0, "Fa",
                                 [](QQmlEngine*, QJSEngine*) -> QObject* { return new Fa; });
    qmlRegisterSingletonType<KitText>(
        uri, 1, 0, "KitText", [](QQmlEngine*, QJSEngine*) -> QObject* { return new KitText; });
    qmlRegisterSingletonType<Brand>(uri, 1, 0, "Brand", [](QQmlEngine* e, QJSEngine*) -> QObject* {
        // The callback runs when an engine first uses Brand, so the install step happens then,
        // once per engine, before the object exists.
        Brand::install(*e);
        return new Brand;
    });

    // The QML name differs from the class name here: documents write SoftShadow.
    qmlRegisterType<ShadowItem>(uri, 1, 0, "SoftShadow");
    qmlRegisterType<OuterShadow>(uri, 1, 0, "OuterShadow");
    qmlRegisterType<GradientBox>(uri, 1, 0, "GradientBox");
    qmlRegisterType<Glyph>(uri, 1, 0, "Glyph");
    qmlRegisterType<LoadingDots>(uri, 1, 0, "LoadingDots");
    qmlRegisterType<QrPainter>(uri, 1, 0, "QrPainter");
    qmlRegisterType<OtpCode>(uri, 1, 0, "OtpCode");
    qmlRegisterType<WheelHScroll>(uri, 1, 0, "WheelHScroll");
    qmlRegisterType<BackdropTracker>(uri, 1, 0, "BackdropTracker");
    qmlRegisterType<TextSwap>(uri, 1, 0, "TextSwap");
    qmlRegisterType<AuroraPainter>(uri, 1, 0, "AuroraPainter");
    qmlRegisterType<RingPainter>(uri, 1, 0, "RingPainter");
}

}  // namespace quillarene
