// The settings page's rows, changes and Steam card, and its form over a real controller.
#include "features/settings/settings_form.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "core/runtime/config.h"
#include "core/steam/steam_session.h"
#include "support/wait.h"

namespace quillarene {
namespace {

// What the speed and double-click rows show in place of a missing value.
const QString kDash = QStringLiteral("—");

TEST(SettingsRows, AnEmptySnapshotDisablesEveryRowWithItsMissingText) {
    // An empty snapshot holds no values, and a row is present only when its own field has one.
    const DeviceRows r = DeviceRows::of({});
    for (const SettingsSlide* s : {&r.volume, &r.mic, &r.speed, &r.doubleClick}) {
        SCOPED_TRACE(s->key.toStdString());
        EXPECT_FALSE(s->present);
        // The thumb rests at the start of the range, so the slider has a valid position although
        // nothing was read.
        EXPECT_EQ(s->position, s->from);
    }
    // The two sound rows name the missing device, while the mouse rows show just the dash.
    EXPECT_EQ(r.volume.valueText, "کارت صدایی پیدا نشد");
    EXPECT_EQ(r.mic.valueText, "میکروفنی وصل نیست");
    EXPECT_EQ(r.speed.valueText, kDash);
    EXPECT_EQ(r.doubleClick.valueText, kDash);
    // Without a value the icons are the plain ones, not the off or muted ones.
    EXPECT_EQ(r.volume.icon, "volume_up");
    EXPECT_EQ(r.mic.icon, "mic");
    for (const SettingsToggle* t : {&r.mute, &r.micMute, &r.accel, &r.swap}) {
        SCOPED_TRACE(t->key.toStdString());
        EXPECT_FALSE(t->present);
        EXPECT_FALSE(t->on);
    }
}

TEST(SettingsRows, ShowsEachValueWithItsIconAndThumb) {
    struct Case {
        // The values stand in field order: speaker volume and mute, microphone volume and mute,
        // mouse speed, its two switches and the double-click time.
        DeviceSnapshot snapshot;
        QString volumeIcon, volumeText, micIcon, speedText, clickText;
        double clickPosition;
    };
    // The first cases sit on the edges of the volume icon: 0.39 is down, 0.4 is up and 0 is off.
    // The 0.005 case shows that percentages are rounded, not cut: half a percent reads as 1 %, and
    // the icon is down because the volume is not quite 0.
    const std::vector<Case> cases = {
        {{0.39, false, 0.5, false, 10, true, false, 500},
         "volume_down",
         "۳۹٪",
         "mic",
         "۱۰ از ۲۰",
         "۵۰۰ میلی‌ثانیه",
         500},
        {{0.4, false, 0.5, true, 1, true, false, 200},
         "volume_up",
         "۴۰٪",
         "mic_off",
         "۱ از ۲۰",
         "۲۰۰ میلی‌ثانیه",
         200},
        {{0.0, false, 1.0, false, 20, true, false, 900},
         "volume_off",
         "۰٪",
         "mic",
         "۲۰ از ۲۰",
         "۹۰۰ میلی‌ثانیه",
         900},
        // Muted: the off speaker whatever the volume.
        {{0.8, true, 0.0, false, 7, false, true, 450},
         "volume_off",
         "۸۰٪",
         "mic",
         "۷ از ۲۰",
         "۴۵۰ میلی‌ثانیه",
         450},
        // A time Windows holds outside the range: its own number, the thumb at the nearer end.
        {{0.005, false, 0.5, false, 10, true, false, 150},
         "volume_down",
         "۱٪",
         "mic",
         "۱۰ از ۲۰",
         "۱۵۰ میلی‌ثانیه",
         200},
        {{0.6, false, 0.5, false, 10, true, false, 1100},
         "volume_up",
         "۶۰٪",
         "mic",
         "۱۰ از ۲۰",
         "۱۱۰۰ میلی‌ثانیه",
         900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volumeText.toStdString());
        const DeviceRows r = DeviceRows::of(c.snapshot);
        EXPECT_EQ(r.volume.icon, c.volumeIcon);
        EXPECT_EQ(r.volume.valueText, c.volumeText);
        // Only muting changes this icon: the case with the microphone at 0 but not muted keeps the
        // plain one.
        EXPECT_EQ(r.mic.icon, c.micIcon);
        EXPECT_EQ(r.speed.valueText, c.speedText);
        EXPECT_EQ(r.doubleClick.valueText, c.clickText);
        EXPECT_EQ(r.doubleClick.position, c.clickPosition);
        EXPECT_TRUE(r.volume.present && r.mic.present && r.speed.present && r.doubleClick.present);
        // Each case fills all eight fields, which these dereferences rely on; reading an empty
        // optional this way is undefined.
        EXPECT_EQ(r.mute.on, *c.snapshot.speakerMuted);
        EXPECT_EQ(r.swap.on, *c.snapshot.swapButtons);
        EXPECT_TRUE(r.mute.present && r.micMute.present && r.accel.present && r.swap.present);
    }
    // Ranges and steps do not depend on the values, so an empty snapshot is enough to read them.
    const DeviceRows r = DeviceRows::of({});
    EXPECT_EQ(r.speed.from, 1);
    EXPECT_EQ(r.speed.to, 20);
    EXPECT_EQ(r.speed.step, 1);
    EXPECT_EQ(r.doubleClick.from, 200);
    EXPECT_EQ(r.doubleClick.to, 900);
    EXPECT_EQ(r.doubleClick.step, 50);
    // A step of 0 goes with a value taken as it is: slideChange keeps 0.25, while it snaps the
    // double-click time to steps of 50.
    EXPECT_EQ(r.volume.step, 0);
    EXPECT_EQ(r.mic.step, 0);
}

TEST(SettingsRows, EachChangeSetsOnlyItsFields) {
    // Starts from an empty snapshot, so fields the filler leaves alone have no value. Comparing
    // with the result then also fails when a change sets a field it should not touch.
    const auto snap = [](auto fill) {
        DeviceSnapshot d;
        fill(d);
        return d;
    };
    struct Case {
        QString key;
        double value;
        DeviceSnapshot expected;
    };
    // The speed is rounded to a whole number and held within 1 to 20: 7.4 gives 7, 19.6 gives 20
    // and 0 gives 1. The double-click time goes to the nearest 50 within 200 to 900: 512 gives
    // 500, 880 gives 900 and 100 gives 200.
    const std::vector<Case> slides = {
        // Sliding to 0 does not mute; above 0 it unmutes in the same change.
        {"vol-slider", 0, snap([](DeviceSnapshot& d) { d.speakerVolume = 0; })},
        {"vol-slider", 0.25, snap([](DeviceSnapshot& d) {
             d.speakerVolume = 0.25;
             d.speakerMuted = false;
         })},
        {"mic-slider", 0.7, snap([](DeviceSnapshot& d) { d.micVolume = 0.7; })},
        {"mic-slider", 0, snap([](DeviceSnapshot& d) { d.micVolume = 0; })},
        {"mouse-speed", 7.4, snap([](DeviceSnapshot& d) { d.mouseSpeed = 7; })},
        {"mouse-speed", 19.6, snap([](DeviceSnapshot& d) { d.mouseSpeed = 20; })},
        {"mouse-speed", 0, snap([](DeviceSnapshot& d) { d.mouseSpeed = 1; })},
        {"dbl-slider", 512, snap([](DeviceSnapshot& d) { d.doubleClickMs = 500; })},
        {"dbl-slider", 880, snap([](DeviceSnapshot& d) { d.doubleClickMs = 900; })},
        {"dbl-slider", 100, snap([](DeviceSnapshot& d) { d.doubleClickMs = 200; })},
    };
    for (const Case& c : slides) {
        SCOPED_TRACE(c.key.toStdString() + " " + std::to_string(c.value));
        // The result is empty for a key that is not a slider, so this also checks that the key was
        // recognised.
        EXPECT_EQ(slideChange(c.key, c.value), c.expected);
    }
    // Unlike the volume slider above 0, a switch sets a single field: muting carries no volume, so
    // the old one can come back on unmuting.
    const std::vector<std::pair<QString, DeviceSnapshot>> toggles = {
        {"mute-switch", snap([](DeviceSnapshot& d) { d.speakerMuted = true; })},
        {"mic-mute-switch", snap([](DeviceSnapshot& d) { d.micMuted = true; })},
        {"accel-switch", snap([](DeviceSnapshot& d) { d.mouseAcceleration = true; })},
        {"swap-switch", snap([](DeviceSnapshot& d) { d.swapButtons = true; })},
    };
    for (const auto& [key, expected] : toggles) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(toggleChange(key, true), expected);
    }
    // Slider keys and switch keys are not interchangeable: a key of the other kind gives no change
    // at all, not an empty snapshot.
    EXPECT_FALSE(slideChange("mute-switch", 1));
    EXPECT_FALSE(toggleChange("vol-slider", true));
}

TEST(SteamCardView, FollowsTheStatusAndTheSecureSave) {
    // The statuses climb one flag at a time: installed, running, signed in. The last two differ
    // only in whether the account name is known.
    const SteamStatus none{};
    const SteamStatus stopped{true, false, false, std::nullopt, false};
    const SteamStatus running{true, true, false, std::nullopt, false};
    const SteamStatus signedIn{true, true, true, QStringLiteral("gamer42"), false};
    const SteamStatus anonymous{true, true, true, std::nullopt, false};
    // clang-format off
    const QString noteWithout = QStringLiteral("حساب Steam تو فقط تا پایان همین نشست روی این کامپیوتر می‌ماند و بعد از آن کامل پاک می‌شود؛ مشتری بعدی هیچ‌وقت آن را نمی‌بیند.");
    // clang-format on
    struct Case {
        const char* name;
        // The cases give the status alone and leave the rest at its defaults: no key, no error,
        // not busy.
        SteamCardInput in;
        QString tone, icon, status;
        bool button, signedIn;
        QString buttonText;
    };
    // The card fills the button's text even when the button is hidden, as in the first case.
    // Stopped and running share tone and icon and differ in their texts: the button opens Steam in
    // one and brings it to view in the other. A missing account name gets a general wording in its
    // place.
    const std::vector<Case> cases = {
        {"not installed",
         {none},
         "textDim",
         "block",
         "Steam روی این کامپیوتر نصب نیست",
         false,
         false,
         "باز کردن Steam و ورود"},
        {"stopped",
         {stopped},
         "warning",
         "info",
         "هنوز وارد حساب Steam نشده‌ای",
         true,
         false,
         "باز کردن Steam و ورود"},
        {"running",
         {running},
         "warning",
         "info",
         "Steam باز است ولی وارد حساب نشده‌ای",
         true,
         false,
         "نمایش Steam"},
        {"signed in",
         {signedIn},
         "success",
         "check_circle",
         "وارد شده‌ای: gamer42",
         true,
         true,
         "خروج از Steam"},
        {"no account name",
         {anonymous},
         "success",
         "check_circle",
         "وارد شده‌ای: حساب Steam",
         true,
         true,
         "خروج از Steam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SteamCard card = SteamCard::of(c.in);
        EXPECT_EQ(card.tone, c.tone);
        EXPECT_EQ(card.statusIcon, c.icon);
        EXPECT_EQ(card.statusText, c.status);
        EXPECT_EQ(card.showButton, c.button);
        EXPECT_EQ(card.signedIn, c.signedIn);
        EXPECT_EQ(card.buttonText, c.buttonText);
        EXPECT_TRUE(card.buttonEnabled);
        EXPECT_FALSE(card.showSave);
        EXPECT_EQ(card.note, noteWithout);
    }

    // Signed in without a key, with an error and a notice: no save box, both lines.
    SteamCardInput failed{signedIn};
    // Busy, error and notice are set together to show that none of them hides another.
    failed.busy = true;
    failed.error = QStringLiteral("خروج کامل نشد؛ دوباره امتحان کن");
    failed.notice = QStringLiteral("Steam تو از همهٔ کامپیوترها فراموش شد");
    const SteamCard f = SteamCard::of(failed);
    EXPECT_FALSE(f.buttonEnabled);
    // Being signed in is not enough for the save box; it needs the key, which this input lacks.
    EXPECT_FALSE(f.showSave);
    EXPECT_EQ(f.errorText, *failed.error);
    EXPECT_EQ(f.noticeText, *failed.notice);
    // An absent error becomes an empty string on the card.
    EXPECT_TRUE(SteamCard::of({signedIn}).errorText.isEmpty());

    // With a key: the first save line that applies, the lock and the second note.
    struct Save {
        // The widest save wins: with both flags set the text speaks of the account, with savedHere
        // alone of this computer. The lock closes once something is saved, so remember by itself
        // keeps it open and only promises a save after the session.
        bool remember, here, cloud;
        QString lock, text;
    };
    // clang-format off
    const std::vector<Save> saves = {
        {true, true, true, "lock", "در حساب کوییلارین تو ذخیره شده؛ روی هر کامپیوتر سالن که وارد شوی Steam خودش وصل می‌شود"},
        {true, true, false, "lock", "روی این کامپیوتر ذخیره شده است؛ دفعهٔ بعد که وارد شوی Steam خودش وصل می‌شود"},
        {true, false, false, "lock_open", "بعد از پایان نشست در حساب کوییلارین تو ذخیره می‌شود (در Steam تیک «Remember my password» را بزن)"},
        {false, false, false, "lock_open", "خاموش است؛ بعد از پایان نشست همه‌چیز پاک می‌شود"},
    };
    // clang-format on
    for (const Save& s : saves) {
        SCOPED_TRACE(s.text.toStdString());
        SteamCardInput in{signedIn};
        in.hasKey = true;
        in.remember = s.remember;
        in.savedHere = s.here;
        in.savedInCloud = s.cloud;
        const SteamCard card = SteamCard::of(in);
        EXPECT_TRUE(card.showSave);
        EXPECT_EQ(card.lockIcon, s.lock);
        EXPECT_EQ(card.remember, s.remember);
        EXPECT_EQ(card.saveText, s.text);
        // Comparing the beginning is enough, as the note without a key starts with other words.
        EXPECT_TRUE(
            card.note.startsWith("رمز Steam تو هیچ‌جا ذخیره نمی‌شود."));
    }
}

// Puts a real controller over a temporary folder and devices held in memory. Members are destroyed
// in reverse order, so the controller goes first, before the devices, the store and the folder it
// was given.
class SettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<ConfigStore>(dir.filePath("agent.json"));
        ControllerDeps deps;
        // The deps take raw pointers to the store and the devices; the fixture keeps both and so
        // must outlive the controller's use of them.
        deps.store = store.get();
        deps.deviceSettings = &devices;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = true;
        controller = std::make_unique<AgentController>(deps);
    }
    QTemporaryDir dir;
    std::unique_ptr<ConfigStore> store;
    // All four mouse values differ from those the reset sets, so a field it missed would show:
    // speed 6 becomes 10, acceleration goes on, swapped buttons go off and 700 ms becomes 500.
    MemoryDeviceSettings devices{DeviceSnapshot{0.6, true, 0.8, false, 6, false, true, 700}};
    std::unique_ptr<AgentController> controller;
};

TEST_F(SettingsFormTest, OpeningReadsTheDevicesAndEachChangeAppliesAtOnce) {
    SettingsForm form;
    QSignalSpy changed(&form, &SettingsForm::changed);
    // Starts a read of the devices whose answer comes through the event loop, so the rows fill
    // only once the wait below lets it run.
    form.setController(controller.get());
    // Before the read answers every row is disabled.
    EXPECT_FALSE(form.volume().present);
    ASSERT_TRUE(test::waitUntil([&] { return form.volume().present; }));
    EXPECT_EQ(form.volume().valueText, "۶۰٪");
    EXPECT_TRUE(form.mute().on);
    EXPECT_EQ(form.speed().valueText, "۶ از ۲۰");

    // Dragging up unmutes in the same change and shows it before the device answers.
    form.slide("vol-slider", 0.3);
    EXPECT_EQ(form.volume().valueText, "۳۰٪");
    EXPECT_FALSE(form.mute().on);
    // The devices in memory take the change within the call, so they can be read back without
    // waiting.
    EXPECT_EQ(devices.current().speakerVolume, 0.3);
    EXPECT_EQ(devices.current().speakerMuted, false);
    // To 0 does not mute; the switch mutes and keeps the volume.
    form.slide("vol-slider", 0);
    EXPECT_FALSE(form.mute().on);
    // The off icon comes from the volume of 0 alone here, as the mute switch is still off.
    EXPECT_EQ(form.volume().icon, "volume_off");
    // Leaves a volume other than 0, so the muting that follows can be seen to keep it.
    form.slide("vol-slider", 0.5);
    form.toggle("mute-switch", true);
    EXPECT_TRUE(form.mute().on);
    EXPECT_EQ(devices.current().speakerVolume, 0.5);
    EXPECT_EQ(form.volume().valueText, "۵۰٪");

    // The reset sets the mouse in one change and leaves the sound alone.
    const int before = changed.count();
    form.resetMouse();
    // One signal for four fields: sending them as separate changes would raise the count further.
    EXPECT_EQ(changed.count(), before + 1);
    // This snapshot is put together from partial changes. The volume of 0.5 and the mute set
    // earlier must still stand after the reset, beside the four new mouse values.
    const DeviceSnapshot& now = controller->deviceSnapshot();
    EXPECT_EQ(now.mouseSpeed, 10);
    EXPECT_EQ(now.mouseAcceleration, true);
    EXPECT_EQ(now.swapButtons, false);
    EXPECT_EQ(now.doubleClickMs, 500);
    EXPECT_EQ(now.speakerVolume, 0.5);
    EXPECT_EQ(now.speakerMuted, true);
    EXPECT_EQ(devices.current().mouseSpeed, 10);

    // Opening the tab again reads the PC again.
    devices.apply(DeviceSnapshot{std::nullopt, std::nullopt, 0.1}, nullptr, {});
    // The microphone was set from 0.8 to 0.1 on the devices directly, past the controller, so the
    // form holds the old value until opened() starts a new read.
    form.opened();
    ASSERT_TRUE(test::waitUntil([&] { return form.mic().valueText == "۱۰٪"; }));
}

TEST_F(SettingsFormTest, TheClickPadHoldsButtonsAndCountsDoubleClicks) {
    SettingsForm form;
    form.setController(controller.get());
    EXPECT_EQ(form.padMiddle(), "امتحان دکمه‌ها و دابل‌کلیک");
    form.padPressed(Qt::LeftButton);
    EXPECT_EQ(form.padButtons(), int(Qt::LeftButton));
    // The argument is the whole set of buttons held, not just the newest one. The middle button is
    // masked out, leaving left and right.
    form.padPressed(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    EXPECT_EQ(form.padButtons(), int(Qt::LeftButton | Qt::RightButton));
    // In Qt Quick a cancelled press gets no release, so the cancel has to clear the held buttons
    // or they would stay shown as pressed.
    form.padCancelled();
    EXPECT_EQ(form.padButtons(), 0);
    form.padDoubleTapped();
    // The second double tap gives the count of two in the text below; at a count of 0 the pad
    // shows its hint again.
    form.padDoubleTapped();
    EXPECT_EQ(form.padMiddle(), "دابل‌کلیک ×۲");
    form.resetPad();
    EXPECT_EQ(form.padCount(), 0);
    EXPECT_EQ(form.padMiddle(), "امتحان دکمه‌ها و دابل‌کلیک");
}

TEST_F(SettingsFormTest, TheSteamCardReadsTheControllersSteamSession) {
    SettingsForm form;
    form.setController(controller.get());
    // Stops the test when there is no session, since the lines below dereference it.
    ASSERT_TRUE(controller->steam());
    // Compared with what the session itself reports, because the computer running the test may or
    // may not have Steam.
    EXPECT_EQ(form.steam(), SteamCard::of({controller->steam()->steamStatus()}));
    EXPECT_EQ(form.steam().showSave, controller->steam()->hasVaultKey());
    EXPECT_EQ(form.steam().showButton, controller->steam()->steamStatus().installed);
}

TEST_F(SettingsFormTest, TheSteamCardReadsAndDrivesItsLink) {
    SettingsForm form;
    form.setController(controller.get());
    SteamCardInput input{SteamStatus{true, true, false, std::nullopt, false}};
    QStringList calls;
    // The link is a set of functions in fixed order: read the input, refresh, connect, disconnect,
    // remember, forget. The first captures the local input by reference, so a later change to it
    // is seen the next time the form builds its card.
    form.setSteamLink({[&] { return input; }, [&] { calls << "refresh"; },
                       [&] { calls << "connect"; }, [&] { calls << "disconnect"; },
                       [&](bool on) { calls << (on ? "remember on" : "remember off"); },
                       [&] { calls << "forget"; }});
    EXPECT_EQ(form.steam().buttonText, "نمایش Steam");
    // Opening the tab is what asks for a refresh; the four calls after it each reach their own
    // function of the link.
    form.opened();
    form.connectSteam();
    form.disconnectSteam();
    form.setSteamRemember(true);
    form.forgetSteamEverywhere();
    // The whole list is compared, so an extra call, such as a refresh made by setting the link,
    // would fail too.
    EXPECT_EQ(calls, QStringList({"refresh", "connect", "disconnect", "remember on", "forget"}));
    // A controller notification rebuilds the card.
    input.busy = true;
    // Changing the input tells the form nothing. It listens to the controller, and a Qt signal is
    // a public function, so the test can emit it from outside.
    emit controller->toastChanged();
    EXPECT_FALSE(form.steam().buttonEnabled);
}

}  // namespace
}  // namespace quillarene
