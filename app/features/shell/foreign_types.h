#pragma once

// How the Quillarene QML module shows the C++ types of the layers below features. Those
// layers stay free of QML registration: each type is named here once, next to the others.
// A process-wide object handed to QML as a singleton keeps C++ ownership, so no engine
// deletes it.

#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QQmlEngine>

#include "core/areas/admin_gate.h"
#include "core/areas/copy_jobs.h"
#include "core/areas/customer_login.h"
#include "core/areas/event_queue.h"
#include "core/areas/launching.h"
#include "core/areas/session_clock.h"
#include "core/areas/topup_flow.h"
#include "core/areas/update_watch.h"
#include "core/catalogue/game_art_library.h"
#include "core/catalogue/game_info_library.h"
#include "core/catalogue/news_feed.h"
#include "core/controller/controller.h"
#include "core/pc/perf_monitor.h"
#include "core/runtime/idle_gate.h"
#include "core/runtime/perf_mode.h"
#include "core/steam/steam_link.h"
#include "lan/game_transfer.h"
#include "lan/topup.h"
#include "lan/update_progress.h"
#include "lan/weather.h"
#include "ui/backdrops/art_backdrop.h"
#include "ui/backdrops/backdrop.h"
#include "ui/backdrops/backdrop_layers.h"
#include "ui/backdrops/backdrop_overlay.h"
#include "ui/backdrops/living_backdrop.h"
#include "ui/cards/brand.h"
#include "ui/cards/clock_face.h"
#include "ui/cards/date_face.h"
#include "ui/cards/transfer_flow.h"
#include "ui/cards/weather_face.h"
#include "ui/cards/weather_glyph.h"
#include "ui/controls/glyph.h"
#include "ui/controls/otp_code.h"
#include "ui/controls/press_keys.h"
#include "ui/controls/qr_view.h"
#include "ui/controls/steam_glyph.h"
#include "ui/controls/toast.h"
#include "ui/controls/wheel_hscroll.h"
#include "ui/effects/cross_fade.h"
#include "ui/effects/glow_ring.h"
#include "ui/effects/gradient_box.h"
#include "ui/effects/loop.h"
#include "ui/images/cover_image.h"
#include "ui/images/game_pic.h"
#include "ui/scenes/scene_clock.h"
#include "ui/scenes/scene_view.h"
#include "ui/style/icons.h"
#include "ui/style/kit.h"
#include "ui/style/palette_scope.h"
#include "ui/style/shadow.h"
#include "ui/text/cross_switch.h"
#include "ui/text/text_direction.h"
#include "ui/text/text_swap.h"

namespace quillarene::foreign {

struct AgentControllerType {
    Q_GADGET
    QML_FOREIGN(quillarene::AgentController)
    QML_NAMED_ELEMENT(AgentController)
    QML_UNCREATABLE("made in C++")
};

// The controller's areas, reached from QML as its constant properties.
struct SessionClockType {
    Q_GADGET
    QML_FOREIGN(quillarene::SessionClock)
    QML_NAMED_ELEMENT(SessionClock)
    QML_UNCREATABLE("made in C++")
};

struct EventQueueType {
    Q_GADGET
    QML_FOREIGN(quillarene::EventQueue)
    QML_NAMED_ELEMENT(EventQueue)
    QML_UNCREATABLE("made in C++")
};

struct AdminGateType {
    Q_GADGET
    QML_FOREIGN(quillarene::AdminGate)
    QML_NAMED_ELEMENT(AdminGate)
    QML_UNCREATABLE("made in C++")
};

struct CustomerLoginType {
    Q_GADGET
    QML_FOREIGN(quillarene::CustomerLogin)
    QML_NAMED_ELEMENT(CustomerLogin)
    QML_UNCREATABLE("made in C++")
};

struct TopupFlowType {
    Q_GADGET
    QML_FOREIGN(quillarene::TopupFlow)
    QML_NAMED_ELEMENT(TopupFlow)
    QML_UNCREATABLE("made in C++")
};

struct CopyJobsType {
    Q_GADGET
    QML_FOREIGN(quillarene::CopyJobs)
    QML_NAMED_ELEMENT(CopyJobs)
    QML_UNCREATABLE("made in C++")
};

struct UpdateWatchType {
    Q_GADGET
    QML_FOREIGN(quillarene::UpdateWatch)
    QML_NAMED_ELEMENT(UpdateWatch)
    QML_UNCREATABLE("made in C++")
};

struct LaunchingType {
    Q_GADGET
    QML_FOREIGN(quillarene::Launching)
    QML_NAMED_ELEMENT(Launching)
    QML_UNCREATABLE("made in C++")
};

// The values the screens read from the controller.
struct SteamLinkNotifierType {
    Q_GADGET
    QML_FOREIGN(quillarene::SteamLinkNotifier)
    QML_NAMED_ELEMENT(SteamLinkNotifier)
    QML_UNCREATABLE("made in C++")
};

struct SteamLinkValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::SteamLink)
    QML_VALUE_TYPE(steamLink)
};

struct UpdateProgressValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::UpdateProgress)
    QML_VALUE_TYPE(updateProgress)
};

struct CopyProgressValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::CopyProgress)
    QML_VALUE_TYPE(copyProgress)
};

struct TopupStatusValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::TopupStatus)
    QML_VALUE_TYPE(topupStatus)
};

struct CardInfoValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::CardInfo)
    QML_VALUE_TYPE(cardInfo)
};

struct WeatherInfoValueType {
    Q_GADGET
    QML_FOREIGN(quillarene::WeatherInfo)
    QML_VALUE_TYPE(weatherInfo)
};

// Art library: the shell hands it to the screens, and they to the backdrops.
struct GameArtLibraryType {
    Q_GADGET
    QML_FOREIGN(quillarene::GameArtLibrary)
    QML_NAMED_ELEMENT(GameArtLibrary)
    QML_UNCREATABLE("made in C++")
};

// The game catalogue the library and detail pages read.
struct GameInfoLibraryType {
    Q_GADGET
    QML_FOREIGN(quillarene::GameInfoLibrary)
    QML_NAMED_ELEMENT(GameInfoLibrary)
    QML_UNCREATABLE("made in C++")
};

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

struct ToastType {
    Q_GADGET
    QML_FOREIGN(quillarene::Toast)
    QML_NAMED_ELEMENT(Toast)
    QML_SINGLETON
public:
    static Toast* create(QQmlEngine*, QJSEngine*) {
        Toast* toast = &Toast::instance();
        QJSEngine::setObjectOwnership(toast, QJSEngine::CppOwnership);
        return toast;
    }
};

// The lite flag: `AgentPerf.lite` in bindings, `AgentPerf.loop(...)` for C++ controllers.
struct AgentPerfType {
    Q_GADGET
    QML_FOREIGN(quillarene::AgentPerfFlags)
    QML_NAMED_ELEMENT(AgentPerf)
    QML_SINGLETON
public:
    static AgentPerfFlags* create(QQmlEngine*, QJSEngine*) {
        AgentPerfFlags* flags = &AgentPerf::flags();
        QJSEngine::setObjectOwnership(flags, QJSEngine::CppOwnership);
        return flags;
    }
};

// The process-wide idle flag: `IdleGate.idle` in bindings.
struct IdleGateType {
    Q_GADGET
    QML_FOREIGN(quillarene::IdleState)
    QML_NAMED_ELEMENT(IdleGate)
    QML_SINGLETON
public:
    static IdleState* create(QQmlEngine*, QJSEngine*) {
        IdleState* state = &IdleState::instance();
        QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
        return state;
    }
};

struct LoopType {
    Q_GADGET
    QML_FOREIGN(quillarene::LoopController)
    QML_NAMED_ELEMENT(Loop)
};

struct SceneClockType {
    Q_GADGET
    QML_FOREIGN(quillarene::SceneClock)
    QML_NAMED_ELEMENT(SceneClock)
    QML_UNCREATABLE("made in C++")
};

// Scene engine: the animated scenes' item and the set of painters a backdrop shares.
struct SceneViewType {
    Q_GADGET
    QML_FOREIGN(quillarene::SceneView)
    QML_NAMED_ELEMENT(SceneView)
};

struct SceneSetType {
    Q_GADGET
    QML_FOREIGN(quillarene::SceneSet)
    QML_NAMED_ELEMENT(SceneSet)
    QML_UNCREATABLE("made in C++ by the backdrop")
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

struct TextDirectionType {
    Q_GADGET
    QML_FOREIGN(quillarene::TextDirection)
    QML_NAMED_ELEMENT(TextDirection)
};

// Made per engine; making it gives that engine the brand picture provider.
struct BrandType {
    Q_GADGET
    QML_FOREIGN(quillarene::Brand)
    QML_NAMED_ELEMENT(Brand)
    QML_SINGLETON
public:
    static Brand* create(QQmlEngine* engine, QJSEngine*) {
        Brand::install(*engine);
        return new Brand;
    }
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

struct GradientBoxType {
    Q_GADGET
    QML_FOREIGN(quillarene::GradientBox)
    QML_NAMED_ELEMENT(GradientBox)
};

struct GlowRingBandType {
    Q_GADGET
    QML_FOREIGN(quillarene::GlowRingBand)
    QML_NAMED_ELEMENT(GlowRingBand)
};

struct GlyphType {
    Q_GADGET
    QML_FOREIGN(quillarene::Glyph)
    QML_NAMED_ELEMENT(Glyph)
};

struct LoadingDotsType {
    Q_GADGET
    QML_FOREIGN(quillarene::LoadingDots)
    QML_NAMED_ELEMENT(LoadingDots)
};

struct QrPainterType {
    Q_GADGET
    QML_FOREIGN(quillarene::QrPainter)
    QML_NAMED_ELEMENT(QrPainter)
};

struct OtpCodeType {
    Q_GADGET
    QML_FOREIGN(quillarene::OtpCode)
    QML_NAMED_ELEMENT(OtpCode)
};

struct PressKeysType {
    Q_GADGET
    QML_FOREIGN(quillarene::PressKeys)
    QML_NAMED_ELEMENT(PressKeys)
};

struct WheelHScrollType {
    Q_GADGET
    QML_FOREIGN(quillarene::WheelHScroll)
    QML_NAMED_ELEMENT(WheelHScroll)
};

struct BackdropTrackerType {
    Q_GADGET
    QML_FOREIGN(quillarene::BackdropTracker)
    QML_NAMED_ELEMENT(BackdropTracker)
};

struct TextSwapType {
    Q_GADGET
    QML_FOREIGN(quillarene::TextSwap)
    QML_NAMED_ELEMENT(TextSwap)
};

// Icons, the weather glyph and card, the transfer flow.
struct IconsType {
    Q_GADGET
    QML_FOREIGN(quillarene::Icons)
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
};

struct WeatherGlyphType {
    Q_GADGET
    QML_FOREIGN(quillarene::WeatherGlyph)
    QML_NAMED_ELEMENT(WeatherGlyph)
};

struct WeatherFaceType {
    Q_GADGET
    QML_FOREIGN(quillarene::WeatherFace)
    QML_VALUE_TYPE(weatherFace)
};

struct FlowLaneType {
    Q_GADGET
    QML_FOREIGN(quillarene::FlowLane)
    QML_NAMED_ELEMENT(FlowLane)
};

struct TransferRingType {
    Q_GADGET
    QML_FOREIGN(quillarene::TransferRing)
    QML_NAMED_ELEMENT(TransferRing)
};

// The clock and the date card: their faces, and the slot that cross-switches a digit or a day.
struct CrossSwitchType {
    Q_GADGET
    QML_FOREIGN(quillarene::CrossSwitch)
    QML_NAMED_ELEMENT(CrossSwitch)
    QML_UNCREATABLE("made by a clock or date face")
};

struct ClockFaceType {
    Q_GADGET
    QML_FOREIGN(quillarene::ClockFace)
    QML_NAMED_ELEMENT(ClockFace)
};

struct DateFaceType {
    Q_GADGET
    QML_FOREIGN(quillarene::DateFace)
    QML_NAMED_ELEMENT(DateFace)
};
// Backdrops: the art library as the backdrops see it, the living and art backdrops' states,
// their still layers, the keyed cross-fade and the bounded cover picture.
struct ArtSlideSourceType {
    Q_GADGET
    QML_FOREIGN(quillarene::ArtSlideSource)
    QML_NAMED_ELEMENT(ArtSlideSource)
    QML_UNCREATABLE("made in C++")
};

struct LivingBackdropStateType {
    Q_GADGET
    QML_FOREIGN(quillarene::LivingBackdropState)
    QML_NAMED_ELEMENT(LivingBackdropState)
};

struct ArtBackdropStateType {
    Q_GADGET
    QML_FOREIGN(quillarene::ArtBackdropState)
    QML_NAMED_ELEMENT(ArtBackdropState)
};

struct CrossFadeType {
    Q_GADGET
    QML_FOREIGN(quillarene::CrossFade)
    QML_NAMED_ELEMENT(CrossFade)
};

struct CoverImageType {
    Q_GADGET
    QML_FOREIGN(quillarene::CoverImage)
    QML_NAMED_ELEMENT(CoverImage)
};

struct NeonFieldType {
    Q_GADGET
    QML_FOREIGN(quillarene::NeonField)
    QML_NAMED_ELEMENT(NeonField)
};

struct VignetteType {
    Q_GADGET
    QML_FOREIGN(quillarene::Vignette)
    QML_NAMED_ELEMENT(Vignette)
};

struct BackdropOverlayType {
    Q_GADGET
    QML_FOREIGN(quillarene::BackdropOverlay)
    QML_NAMED_ELEMENT(BackdropOverlay)
};

// Phone login and the Steam chip: the chip's glyph and the spinner's arc.
struct SteamGlyphType {
    Q_GADGET
    QML_FOREIGN(quillarene::SteamGlyph)
    QML_NAMED_ELEMENT(SteamGlyph)
};

struct ArcRingType {
    Q_GADGET
    QML_FOREIGN(quillarene::ArcRing)
    QML_NAMED_ELEMENT(ArcRing)
};

// The dashboard's feeds, reached through its services.
struct NewsFeedType {
    Q_GADGET
    QML_FOREIGN(quillarene::NewsFeed)
    QML_NAMED_ELEMENT(NewsFeed)
    QML_UNCREATABLE("made in C++")
};

struct PerfMonitorType {
    Q_GADGET
    QML_FOREIGN(quillarene::PerfMonitor)
    QML_NAMED_ELEMENT(PerfMonitor)
    QML_UNCREATABLE("made in C++")
};

// A picture's chain of addresses through the agent's image provider.
struct GamePicStateType {
    Q_GADGET
    QML_FOREIGN(quillarene::GamePicState)
    QML_NAMED_ELEMENT(GamePicState)
};

// A shaped picture's texture drawn as it is, the inside without blending.
struct ShapedPictureType {
    Q_GADGET
    QML_FOREIGN(quillarene::ShapedPicture)
    QML_NAMED_ELEMENT(ShapedPicture)
};

}  // namespace quillarene::foreign
