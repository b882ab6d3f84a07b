#pragma once

// How the Quillarene QML module shows the kit's style and text helpers. The layers below features
// stay free of QML registration: each of their types is named once, in one of the foreign_*_types.h
// headers beside this one. A process-wide object handed to QML as a singleton keeps C++ ownership,
// so no engine deletes it.

#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QQmlEngine>

#include "ui/kit/kit.h"
#include "ui/style/icons.h"
#include "ui/style/palette_scope.h"
#include "ui/style/shadow.h"
#include "ui/text/text_direction.h"
#include "ui/text/text_swap.h"

namespace quillarene::foreign {

struct PaletteScopeType {
    Q_GADGET
    QML_FOREIGN(quillarene::PaletteScope)
    QML_NAMED_ELEMENT(PaletteScope)
    QML_UNCREATABLE("made in C++")
};

struct ThemeControllerType {
    Q_GADGET
    QML_FOREIGN(quillarene::ThemeController)
    QML_NAMED_ELEMENT(ThemeController)
    QML_UNCREATABLE("made in C++")
};

// The application's palette scope.
struct ThemeType {
    Q_GADGET
    QML_FOREIGN(quillarene::AnimatedPaletteScope)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
public:
    static AnimatedPaletteScope* create(QQmlEngine*, QJSEngine*) {
        AnimatedPaletteScope* scope = &AnimatedPaletteScope::application();
        QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
        return scope;
    }
};

// Stateless helpers: one per engine, made by the engine.
struct KitType {
    Q_GADGET
    QML_FOREIGN(quillarene::Kit)
    QML_NAMED_ELEMENT(Kit)
    QML_SINGLETON
};

struct FaType {
    Q_GADGET
    QML_FOREIGN(quillarene::Fa)
    QML_NAMED_ELEMENT(Fa)
    QML_SINGLETON
};

struct KitTextType {
    Q_GADGET
    QML_FOREIGN(quillarene::KitText)
    QML_NAMED_ELEMENT(KitText)
    QML_SINGLETON
};

struct IconsType {
    Q_GADGET
    QML_FOREIGN(quillarene::Icons)
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
};

struct TextDirectionType {
    Q_GADGET
    QML_FOREIGN(quillarene::TextDirection)
    QML_NAMED_ELEMENT(TextDirection)
};

struct SoftShadowType {
    Q_GADGET
    QML_FOREIGN(quillarene::ShadowItem)
    QML_NAMED_ELEMENT(SoftShadow)
};

struct OuterShadowType {
    Q_GADGET
    QML_FOREIGN(quillarene::OuterShadow)
    QML_NAMED_ELEMENT(OuterShadow)
};

struct TextSwapType {
    Q_GADGET
    QML_FOREIGN(quillarene::TextSwap)
    QML_NAMED_ELEMENT(TextSwap)
};

}  // namespace quillarene::foreign
