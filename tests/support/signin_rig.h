#pragma once

#include <QTemporaryDir>
#include <memory>

#include "core/cloud/api.h"
#include "core/cloud/endpoints.h"
#include "core/controller/controller.h"
#include "core/controller/controller_deps.h"
#include "core/platform/device_settings.h"
#include "core/runtime/config.h"
#include "lan/frame.h"
#include "support/fake_clock.h"
#include "support/fake_cloud.h"
#include "support/fake_hub.h"
#include "support/wait.h"

namespace quillarene::test {

// A paired agent whose controller runs on a fake clock against a fake hub and a fake cloud,
// both real servers on loopback. The hub accepts every login ticket unless told otherwise; the
// cloud answers the sign-in calls with tokens and a ticket.
class SigninRig {
public:
    SigninRig() {
        ok = hub.listen() && cloud.listen();
        Endpoints::setApiBase(cloud.baseUrl());
        hub.onFrame = [this](const Frame& f) {
            if (f.y() == "login" && f.r()) {
                QJsonObject answer{{"ok", hubAccepts}};
                if (!hubAccepts) answer.insert("message", "اعتبار کافی نیست");
                hub.sendSigned("loginResult", answer, *f.r());
            }
        };
        const QByteArray tokens = R"({"accessToken":"acc-1","refreshToken":"ref-1"})";
        cloud.answer("POST", "/auth/otp/request", CloudAnswer::json(200, "{}"));
        cloud.answer("POST", "/auth/otp/verify", CloudAnswer::json(200, tokens));
        cloud.answer("POST", "/auth/login", CloudAnswer::json(200, tokens));
        cloud.answer("GET", "/users/me/national-id", CloudAnswer::json(200, R"({"has":true})"));
        cloud.answer("POST", "/hub/customer-ticket", CloudAnswer::json(200, R"({"ticket":"t-1"})"));
        cloud.answer("POST", "/auth/device/start",
                     CloudAnswer::json(200, R"({"code":"ABCD2345","pollToken":"p-1"})"));
        cloud.answer("POST", "/auth/device/poll",
                     CloudAnswer::json(200, R"({"status":"pending"})"));
    }
    ~SigninRig() {
        controller.reset();
        Endpoints::setApiBase(QString());
    }

    // Starts the controller paired to the hub and waits until the hub's locked state is in.
    bool start(bool withAdmin = true) {
        if (!ok) return false;
        AgentConfig c(QStringLiteral("cd").repeated(16), "PC-2");
        c.hubHost = "127.0.0.1";
        c.hubPort = hub.port();
        c.agentId = "a1";
        c.secretHex = hexOf(secret);
        if (withAdmin) c.admin = AdminConfig{"boss", "00", "ab", 1};
        c.gamenetId = "g-7";
        if (adjustConfig) adjustConfig(c);
        bool saved = false;
        store.save(c, [&](bool, const QString&) { saved = true; });
        if (!waitUntil([&] { return saved; })) return false;
        ControllerDeps deps;
        deps.store = &store;
        deps.deviceSettings = &devices;
        deps.api = &api;
        deps.clock = &clock;
        deps.dataDir = [this] { return dir.path(); };
        deps.developer = developer;
        if (adjustDeps) adjustDeps(deps);
        controller = std::make_unique<AgentController>(deps);
        bool started = false;
        controller->start([&](std::optional<QString>) { started = true; });
        if (!waitUntil([&] {
                clock.advance(0);
                return started;
            }))
            return false;
        if (!waitUntil([&] { return !hub.framesOf("hello").isEmpty(); }, 10000)) return false;
        hub.sendSigned("state",
                       {{"mode", "locked"}, {"dev", "PC-07"}, {"gn", "گیم‌نت آرش"}});
        return waitUntil(
            [&] { return controller->isOnline() && !controller->deviceLabel().isEmpty(); }, 10000);
    }

    AgentController* c() const { return controller.get(); }

    QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    FakeHub hub{QStringLiteral("a1"), secret};
    FakeCloud cloud;
    FakeClock clock{QDateTime(QDate(2025, 3, 1), QTime(9, 30))};
    ApiClient api;
    QTemporaryDir dir;
    ConfigStore store{dir.filePath("agent.json")};
    MemoryDeviceSettings devices;
    bool hubAccepts = true;
    // Developer mode lets a test leave the launcher for the session chip.
    bool developer = false;
    bool ok = false;
    // Last changes to the stored configuration and to the controller's collaborators.
    std::function<void(AgentConfig&)> adjustConfig;
    std::function<void(ControllerDeps&)> adjustDeps;
    std::unique_ptr<AgentController> controller;
};

}  // namespace quillarene::test
