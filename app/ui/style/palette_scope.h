#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <memory>

#include "ui/style/palette.h"

namespace quillarene {

class Preferences;

// The theme chosen at start-up from the preference "agent.theme". It never changes while the
// agent runs; the scope still listens to `changed` so that a later switch would animate.
class ThemeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themeName READ themeName NOTIFY changed)
public:
    static constexpr const char* kPreferenceKey = "agent.theme";

    explicit ThemeController(const Preferences& prefs, QObject* parent = nullptr);

    ThemeId id() const { return id_; }
    QString themeName() const { return themeIdName(id_); }

signals:
    void changed();

protected:
    // For subclasses that can switch (none in the product).
    void setId(ThemeId id);

private:
    ThemeId id_ = ThemeId::hubDark;
};

// Hands one palette to QML. Dependants are told of a change only when a different palette
// object is installed (identity, not equality), so re-installing the same object is free.
class PaletteScope : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themeName READ themeName NOTIFY paletteChanged)
    Q_PROPERTY(QString label READ label NOTIFY paletteChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY paletteChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY paletteChanged)
    Q_PROPERTY(QColor background READ background NOTIFY paletteChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY paletteChanged)
    Q_PROPERTY(QColor glass READ glass NOTIFY paletteChanged)
    Q_PROPERTY(QColor glassStrong READ glassStrong NOTIFY paletteChanged)
    Q_PROPERTY(QColor stroke READ stroke NOTIFY paletteChanged)
    Q_PROPERTY(QColor text READ text NOTIFY paletteChanged)
    Q_PROPERTY(QColor textDim READ textDim NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentDeep READ accentDeep NOTIFY paletteChanged)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY paletteChanged)
    Q_PROPERTY(QColor glow READ glow NOTIFY paletteChanged)
    Q_PROPERTY(QColor cyan READ cyan NOTIFY paletteChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY paletteChanged)
    Q_PROPERTY(QColor success READ success NOTIFY paletteChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY paletteChanged)
    Q_PROPERTY(QColor canvas READ canvas NOTIFY paletteChanged)
public:
    using Handle = std::shared_ptr<const LauncherPalette>;

    explicit PaletteScope(QObject* parent = nullptr);
    explicit PaletteScope(Handle palette, QObject* parent = nullptr);

    const Handle& handle() const { return palette_; }
    const LauncherPalette& palette() const { return *palette_; }
    void setPalette(Handle palette);

    // Steam link state by index (SteamLinkState order).
    Q_INVOKABLE QColor steamColor(int state) const;

    QString themeName() const { return themeIdName(palette_->id); }
    QString label() const { return palette_->label; }
    QString caption() const { return palette_->caption; }
    bool isDark() const { return palette_->isDark; }
    QColor background() const { return palette_->background.toQColor(); }
    QColor surface() const { return palette_->surface.toQColor(); }
    QColor glass() const { return palette_->glass.toQColor(); }
    QColor glassStrong() const { return palette_->glassStrong.toQColor(); }
    QColor stroke() const { return palette_->stroke.toQColor(); }
    QColor text() const { return palette_->text.toQColor(); }
    QColor textDim() const { return palette_->textDim.toQColor(); }
    QColor accent() const { return palette_->accent.toQColor(); }
    QColor accentDeep() const { return palette_->accentDeep.toQColor(); }
    QColor onAccent() const { return palette_->onAccent.toQColor(); }
    QColor glow() const { return palette_->glow.toQColor(); }
    QColor cyan() const { return palette_->cyan.toQColor(); }
    QColor danger() const { return palette_->danger.toQColor(); }
    QColor success() const { return palette_->success.toQColor(); }
    QColor warning() const { return palette_->warning.toQColor(); }
    QColor canvas() const { return palette_->canvas().toQColor(); }

signals:
    void paletteChanged();

private:
    Handle palette_;
};

// The scope above the whole application: follows a ThemeController and cross-fades to the new
// palette over 600 ms (ease-in-out cubic), handing a new palette object down on every frame.
// The base is named in full so that the QML type tools find it.
class AnimatedPaletteScope : public quillarene::PaletteScope {
    Q_OBJECT
    Q_PROPERTY(bool fading READ fading NOTIFY fadingChanged)
public:
    static constexpr int kFadeMs = 600;

    explicit AnimatedPaletteScope(QObject* parent = nullptr);
    ~AnimatedPaletteScope() override;

    // The one scope that the kit's QML reads as `Theme`.
    static AnimatedPaletteScope& application();

    // Follows the controller (nullptr stops following) and shows its theme at once.
    void setController(ThemeController* controller);
    ThemeController* controller() const { return controller_; }

    // Starts a fade from the palette shown now towards the theme id.
    void fadeTo(ThemeId id);
    // Shows a theme at once, stopping any fade.
    void show(ThemeId id);
    bool fading() const;

signals:
    void fadingChanged();

private:
    void onTheme();
    void tick(double value);

    QPointer<ThemeController> controller_;
    QMetaObject::Connection connection_;
    QVariantAnimation anim_;
    QEasingCurve curve_;
    Handle from_;
    Handle to_;
};

}  // namespace quillarene
