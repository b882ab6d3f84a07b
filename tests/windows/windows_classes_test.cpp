// The Qt side of each Windows class over the in-memory Windows of the test support.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <thread>

#include "core/network/windows_network_probe.h"
#include "core/pc/windows_system_sampler.h"
#include "core/platform/windows_device_settings.h"
#include "core/platform/windows_dpapi.h"
#include "core/platform/windows_process_images.h"
#include "features/kiosk/windows_guards.h"
#include "game_share/transfer/server/windows_file_transmit.h"
#include "music/music_hotkeys.h"
#include "support/fake_clock.h"
#include "support/wait.h"
#include "support/win32_fakes/win32_fakes.h"

namespace quillarene {
namespace {

class WindowsClasses : public ::testing::Test {
protected:
    void SetUp() override { fakes().reset(); }
    void TearDown() override { fakes().reset(); }
    static Win32Fakes& fakes() { return Win32Fakes::state(); }
};

TEST_F(WindowsClasses, DataProtectionHandsBytesEntropyAndDirectionToWindows) {
    WindowsDpapi dpapi;
    const auto sealed = dpapi.crypt(QByteArrayLiteral("ab\0c"), QByteArrayLiteral("user"), true);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(*sealed, QByteArrayLiteral("c\0ba"));
    ASSERT_EQ(fakes().dpapiCalls.size(), 1u);
    EXPECT_EQ(fakes().dpapiCalls[0].data, (std::vector<unsigned char>{'a', 'b', 0, 'c'}));
    EXPECT_EQ(fakes().dpapiCalls[0].entropy, (std::vector<unsigned char>{'u', 's', 'e', 'r'}));
    EXPECT_TRUE(fakes().dpapiCalls[0].protect);

    EXPECT_EQ(dpapi.crypt(*sealed, {}, false), QByteArrayLiteral("ab\0c"));
    EXPECT_FALSE(fakes().dpapiCalls[1].protect);
    EXPECT_TRUE(fakes().dpapiCalls[1].entropy.empty());

    fakes().dpapiRefuses = true;
    EXPECT_FALSE(dpapi.crypt(*sealed, QByteArrayLiteral("other"), false));
}

TEST_F(WindowsClasses, DeviceSettingsReadWindowsValuesAndClampOnlyACustomersChange) {
    fakes().deviceValues = DeviceValuesWin32{0.25, true, 0.5, false, 14, false, true, 950};
    WindowsDeviceSettings settings;
    QObject context;
    std::optional<DeviceSnapshot> read;
    bool answered = false;
    settings.read(&context, [&](std::optional<DeviceSnapshot> s) {
        read = s;
        answered = true;
    });
    EXPECT_FALSE(answered);  // the answer comes from the event loop
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (DeviceSnapshot{0.25, true, 0.5, false, 14, false, true, 950}));

    const DeviceSnapshot change{0.75, std::nullopt, std::nullopt, true,
                                30,   std::nullopt, std::nullopt, 100};
    int done = 0;
    settings.apply(change, &context, [&](bool ok) { done += ok; });
    settings.restore(*read, &context, [&](bool ok) { done += ok; });
    ASSERT_TRUE(test::waitUntil([&] { return done == 2; }));
    ASSERT_EQ(fakes().deviceApplies.size(), 2u);
    const auto& [applied, clamped] = fakes().deviceApplies[0];
    EXPECT_TRUE(clamped);
    EXPECT_EQ(applied.speakerVolume, 0.75);
    EXPECT_FALSE(applied.speakerMuted);
    EXPECT_EQ(applied.micMuted, true);
    EXPECT_EQ(applied.mouseSpeed, 30);
    EXPECT_EQ(applied.doubleClickMs, 100);
    const auto& [restored, restoreClamped] = fakes().deviceApplies[1];
    EXPECT_FALSE(restoreClamped);
    EXPECT_EQ(restored.doubleClickMs, 950);
    EXPECT_EQ(restored.swapButtons, true);
}

TEST_F(WindowsClasses, DeviceSettingsReportAValueWindowsDidNotTake) {
    WindowsDeviceSettings settings;
    QObject context;
    DeviceSnapshot louder;
    louder.speakerVolume = 0.9;  // a PC without a speaker, or a refused call
    std::vector<bool> answers;
    for (const bool fails : {true, false}) {
        fakes().deviceApplyFails = fails;
        settings.apply(louder, &context, [&](bool ok) { answers.push_back(ok); });
        ASSERT_TRUE(test::waitUntil([&] { return answers.size() % 2 == 1; }));
        settings.restore(louder, &context, [&](bool ok) { answers.push_back(ok); });
        ASSERT_TRUE(test::waitUntil([&] { return answers.size() % 2 == 0; }));
    }
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(fakes().deviceApplies.size(), 4u);
}

TEST_F(WindowsClasses, SystemSamplerTurnsKernelFiguresIntoASample) {
    WindowsSystemSampler sampler;
    EXPECT_FALSE(sampler.sample());  // memory or disk unreadable
    fakes().figures = SystemFigures{37, 61, 16384, 120.5, 476.9, 3600};
    const auto sample = sampler.sample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(*sample, SystemSample::fromFigures(*fakes().figures));
    EXPECT_EQ(sample->cpu, 37);
    EXPECT_EQ(sample->ramMb, 16384);
    EXPECT_EQ(fakes().samples, 2);
}

TEST_F(WindowsClasses, NetSourcePassesTheIpHelperAnswersThrough) {
    WindowsNetSource source;
    EXPECT_FALSE(source.interfaceCounters());
    EXPECT_FALSE(source.defaultGateway());
    fakes().counters = InterfaceCounters{{7, {1000, 2000}}};
    fakes().gateway = "127.0.0.2";
    fakes().echoes = {12, std::nullopt, 14, 16};
    EXPECT_EQ(source.interfaceCounters(), fakes().counters);
    EXPECT_EQ(source.defaultGateway(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(source.pingHost(QStringLiteral("api.example.test")), fakes().echoes);
    EXPECT_EQ(fakes().pinged, std::vector<std::string>{"api.example.test"});
}

TEST_F(WindowsClasses, NetworkProbePingsTheGatewayAndTheHostOverWindows) {
    fakes().counters = InterfaceCounters{{7, {1000, 2000}}};
    fakes().gateway = "127.0.0.2";
    fakes().echoes = {10, std::nullopt, 20, 30};
    test::FakeClock clock;
    WindowsNetworkProbe probe(QStringLiteral("api.example.test"), clock);
    EXPECT_EQ(probe.host(), QStringLiteral("api.example.test"));
    QObject context;
    std::optional<QJsonObject> keys;
    probe.collect(&context, [&](std::optional<QJsonObject> k) { keys = k; });
    ASSERT_TRUE(test::waitUntil([&] { return keys.has_value(); }));
    EXPECT_EQ(keys->value(QLatin1String("gw")).toObject(), pingSummary(fakes().echoes));
    EXPECT_EQ(keys->value(QLatin1String("net")).toObject(), pingSummary(fakes().echoes));
    std::vector<std::string> pinged = fakes().pinged;
    std::sort(pinged.begin(), pinged.end());
    EXPECT_EQ(pinged, (std::vector<std::string>{"127.0.0.2", "api.example.test"}));
}

TEST_F(WindowsClasses, ProcessImagePathsAskWindowsOnlyForA32BitProcessId) {
    fakes().images[4242] = L"C:\\Users\\\u0639\u0644\u06CC\\game.exe";
    WindowsProcessImagePaths images;
    EXPECT_EQ(images.imagePath(4242), QStringLiteral("C:\\Users\\\u0639\u0644\u06CC\\game.exe"));
    EXPECT_FALSE(images.imagePath(17));
    EXPECT_FALSE(images.imagePath(-1));
    EXPECT_FALSE(images.imagePath(0x100000000ll));
    EXPECT_EQ(fakes().imagesAsked, (std::vector<unsigned long>{4242, 17}));
}

TEST_F(WindowsClasses, ProcessOwnersAskWindowsOnlyForA32BitProcessId) {
    // "PC-07\\پژواک_چگینی": each of the letters tasklist would print as "?".
    fakes().owners[4242] = L"PC-07\\\u067E\u0698\u0648\u0627\u06A9_\u0686\u06AF\u06CC\u0646\u06CC";
    WindowsProcessOwners owners;
    EXPECT_EQ(
        owners.owner(4242),
        QStringLiteral("PC-07\\\u067E\u0698\u0648\u0627\u06A9_\u0686\u06AF\u06CC\u0646\u06CC"));
    EXPECT_FALSE(owners.owner(17));
    EXPECT_FALSE(owners.owner(-1));
    EXPECT_FALSE(owners.owner(0x100000000ll));
    EXPECT_EQ(fakes().ownersAsked, (std::vector<unsigned long>{4242, 17}));
}

TEST_F(WindowsClasses, KeyGuardStartsAndStopsTheHook) {
    {
        WindowsKeyGuard guard;
        guard.start();
        guard.start();  // re-arms
        EXPECT_EQ(fakes().hookStarts, 2);
        guard.stop();
        EXPECT_EQ(fakes().hookStops, 1);
        guard.start();
    }
    EXPECT_EQ(fakes().hookStops, 2);  // the hook goes with the guard
}

TEST_F(WindowsClasses, ForegroundIsTakenForTheWindowItIsGiven) {
    WindowsForeground foreground;
    foreground.take(quintptr(0x5a0e));
    fakes().foregroundRefused = true;
    foreground.take(quintptr(0x5a0e));  // a refusal is Windows' answer; the next focus retries
    EXPECT_EQ(fakes().foregroundTaken, (std::vector<WindowHandle>{0x5a0e, 0x5a0e}));
}

TEST_F(WindowsClasses, ScreenGuardHidesTheTaskbarsAndShowsThemWhenDisabled) {
    fakes().windowsByClass[L"Shell_TrayWnd"] = {101};
    fakes().windowsByClass[L"Shell_SecondaryTrayWnd"] = {102};
    fakes().visible = {101, 102};
    WindowsScreenGuard guard(7);
    guard.configure(false, false, false);
    EXPECT_TRUE(fakes().visible.empty());
    guard.disable();
    EXPECT_EQ(fakes().visible, (std::set<WindowHandle>{101, 102}));
}

TEST_F(WindowsClasses, MusicKeysReadTheKeyboardThroughWindows) {
    test::FakeClock clock;
    std::vector<MusicKeyAction> actions;
    MusicHotkeys keys([&](MusicKeyAction a) { actions.push_back(a); }, clock,
                      MusicHotkeys::windowsKeyReader());
    keys.start();
    fakes().keysDown = {0xB3};  // play/pause
    clock.advance(MusicHotkeys::kPollMs);
    fakes().keysDown = {0x11, 0x12, 0x27};  // Ctrl+Alt+Right
    clock.advance(MusicHotkeys::kPollMs);
    EXPECT_EQ(actions,
              (std::vector<MusicKeyAction>{MusicKeyAction::playPause, MusicKeyAction::next}));
}

TEST_F(WindowsClasses, FileTransmitAnswersASendThatWentAtOnceOrFailed) {
    WindowsFileTransmit transmit({});
    ASSERT_TRUE(transmit.open(QStringLiteral("/games/\u0628\u0627\u0632\u06CC/data.pak")));
    EXPECT_EQ(fakes().transmitOpens,
              std::vector<std::wstring>{L"/games/\u0628\u0627\u0632\u06CC/data.pak"});
    fakes().transmitBytes = 4096;
    EXPECT_EQ(transmit.start(5, 100, 4096), WindowsFileTransmit::Step::Sent);
    EXPECT_EQ(transmit.sent(), 4096);
    fakes().transmitStart = FileTransmitWin32::Status::Failed;
    EXPECT_EQ(transmit.start(5, 4196, 10), WindowsFileTransmit::Step::Failed);
    // No socket, nothing to send or more than one send can take: Windows is not asked.
    EXPECT_EQ(transmit.start(-1, 0, 10), WindowsFileTransmit::Step::Failed);
    EXPECT_EQ(transmit.start(5, 0, 0), WindowsFileTransmit::Step::Failed);
    EXPECT_EQ(transmit.start(5, 0, 0x100000000ll), WindowsFileTransmit::Step::Failed);
    EXPECT_EQ(fakes().transmitStarts.size(), 2u);
    fakes().transmitOpens_ok = false;
    EXPECT_FALSE(transmit.open(QStringLiteral("/games/missing.pak")));
}

TEST_F(WindowsClasses, FileTransmitReportsAPendingSendsEndOnItsOwnThread) {
    std::vector<bool> ended;
    QThread* endedOn = nullptr;
    auto transmit = std::make_unique<WindowsFileTransmit>([&](bool ok) {
        ended.push_back(ok);
        endedOn = QThread::currentThread();
    });
    ASSERT_TRUE(transmit->open(QStringLiteral("/games/big.pak")));
    fakes().transmitStart = FileTransmitWin32::Status::Pending;
    fakes().transmitPolls = {FileTransmitWin32::Status::Pending, FileTransmitWin32::Status::Done};
    fakes().transmitBytes = 1 << 20;
    EXPECT_EQ(transmit->start(5, 0, 1 << 20), WindowsFileTransmit::Step::Pending);
    ASSERT_TRUE(fakes().transmitEnded);
    // The system's pool calls back; a wake-up that finds the send still going says nothing.
    std::thread(fakes().transmitEnded).join();
    std::thread(fakes().transmitEnded).join();
    ASSERT_TRUE(test::waitUntil([&] { return !ended.empty(); }));
    test::spinFor(20);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_EQ(endedOn, QThread::currentThread());
    EXPECT_EQ(transmit->sent(), 1 << 20);

    // A failed send ends as failed; tearing down mid-send lets the native send go.
    fakes().transmitPolls = {FileTransmitWin32::Status::Failed};
    EXPECT_EQ(transmit->start(5, 1 << 20, 10), WindowsFileTransmit::Step::Pending);
    std::thread(fakes().transmitEnded).join();
    ASSERT_TRUE(test::waitUntil([&] { return ended.size() == 2; }));
    EXPECT_FALSE(ended[1]);
    EXPECT_EQ(transmit->start(5, 0, 10), WindowsFileTransmit::Step::Pending);
    std::thread(fakes().transmitEnded).join();
    transmit.reset();
    EXPECT_EQ(fakes().transmitDestroyed, 1);
    test::spinFor(20);  // the queued end finds no object and is dropped
    EXPECT_EQ(ended.size(), 2u);
}

}  // namespace
}  // namespace quillarene
