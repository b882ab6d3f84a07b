/*
 * Holds the palette the interface shows and fades it when the theme changes. ThemeController reads
 * the stored theme and announces a new id; AnimatedPaletteScope answers by running an animation
 * whose ticks pass a mixed palette to setPalette, which signals the change. Palettes travel as
 * shared handles to constant objects, so a change means a new handle rather than an edit.
 */
#include "ui/style/palette_scope.h"

#include "base/preferences.h"

namespace quillarene {

namespace {

// A handle that owns nothing works because forId returns a reference to a static palette.
PaletteScope::Handle constantHandle(ThemeId id) {
    // The constants are shared without copying; the deleter does nothing.
    return PaletteScope::Handle(&LauncherPalette::forId(id), [](const LauncherPalette*) {});
}

}  // namespace

ThemeController::ThemeController(const Preferences& prefs, QObject* parent) : QObject(parent) {
    const QVariant stored = prefs.value(QString::fromLatin1(kPreferenceKey));
    // A missing value or one of another type leaves id_ at its initial value, while an unknown
    // name gives the dark theme.
    if (stored.typeId() == QMetaType::QString)
        id_ = themeIdFromName(stored.toString()).value_or(ThemeId::hubDark);
}

void ThemeController::setId(ThemeId id) {
    if (id == id_) return;
    id_ = id;
    emit changed();
}

PaletteScope::PaletteScope(QObject* parent)
    : PaletteScope(constantHandle(ThemeId::hubDark), parent) {}

PaletteScope::PaletteScope(Handle palette, QObject* parent)
    : QObject(parent), palette_(std::move(palette)) {
    // Keeps palette_ non-null, which steamColor relies on when it dereferences it.
    if (!palette_) palette_ = constantHandle(ThemeId::hubDark);
}

void PaletteScope::setPalette(Handle palette) {
    // Compares handles by address, so an equal palette in a new object still counts as a change.
    if (!palette || palette == palette_) return;
    palette_ = std::move(palette);
    emit paletteChanged();
}

QColor PaletteScope::steamColor(int state) const {
    // Checks the plain int before the cast, so a number outside the states' range gets the dim
    // text colour.
    if (state < 0 || state > int(SteamLinkState::downloading)) return textDim();
    return palette_->steamColor(SteamLinkState(state)).toQColor();
}

AnimatedPaletteScope::AnimatedPaletteScope(QObject* parent) : PaletteScope(parent) {
    curve_ = QEasingCurve(QEasingCurve::BezierSpline);
    curve_.addCubicBezierSegment(QPointF(0.645, 0.045), QPointF(0.355, 1.0), QPointF(1, 1));
    anim_.setStartValue(0.0);
    anim_.setEndValue(1.0);
    anim_.setDuration(kFadeMs);
    connect(&anim_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { tick(v.toDouble()); });
    connect(&anim_, &QAbstractAnimation::stateChanged, this, [this] { emit fadingChanged(); });
    from_ = handle();
    to_ = handle();
}

AnimatedPaletteScope::~AnimatedPaletteScope() { disconnect(connection_); }

AnimatedPaletteScope& AnimatedPaletteScope::application() {
    static AnimatedPaletteScope* scope = new AnimatedPaletteScope;  // lives as long as the UI
    return *scope;
}

void AnimatedPaletteScope::setController(ThemeController* controller) {
    // Drops the old controller first, so its later changes cannot start a fade here.
    disconnect(connection_);
    controller_ = controller;
    if (!controller) return;
    connection_ = connect(controller, &ThemeController::changed, this, [this] { onTheme(); });
    show(controller->id());
}

void AnimatedPaletteScope::onTheme() {
    if (controller_) fadeTo(controller_->id());
}

void AnimatedPaletteScope::fadeTo(ThemeId id) {
    // Starts from what is shown now, which may be a half-finished mix, so a theme change during a
    // fade does not jump. Both ends are set before start(), as starting can already deliver a
    // tick.
    from_ = handle();
    to_ = constantHandle(id);
    anim_.stop();
    anim_.start();
}

void AnimatedPaletteScope::show(ThemeId id) {
    // Stopped first, or a running fade would soon replace the palette set here.
    anim_.stop();
    from_ = to_ = constantHandle(id);
    setPalette(to_);
}

bool AnimatedPaletteScope::fading() const { return anim_.state() == QAbstractAnimation::Running; }

void AnimatedPaletteScope::tick(double value) {
    if (!from_ || !to_) return;
    const double t = curve_.valueForProgress(value);
    // Each tick builds a new palette, so setPalette sees a new address and emits, and handles kept
    // elsewhere stay unchanged.
    setPalette(std::make_shared<const LauncherPalette>(LauncherPalette::lerp(*from_, *to_, t)));
}

}  // namespace quillarene
