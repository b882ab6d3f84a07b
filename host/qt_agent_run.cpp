#include <QGuiApplication>
#include <QStringList>

#include "host_calls.h"
#include "main.h"

namespace quillarene {

HostAgentRun qtAgentRun() {
    return [](const std::vector<std::string>& utf8Args, std::function<void()> firstFrame,
              std::function<void(std::uintptr_t)> windowCreated) {
        // Every argument reaches the application, also those QGuiApplication takes for itself.
        QStringList args;
        for (const std::string& arg : utf8Args) args.append(QString::fromStdString(arg));
        int argc = 1;
        char program[] = "quillarene_agent";
        char* argv[] = {program, nullptr};
        QGuiApplication::setApplicationName(QStringLiteral("Quillarene Agent"));
        QGuiApplication app(argc, argv);
        AgentHooks hooks;
        hooks.firstFrame = std::move(firstFrame);
        hooks.windowCreated = [windowCreated = std::move(windowCreated)](quintptr window) {
            windowCreated(std::uintptr_t(window));
        };
        return agentMain(args, hooks);
    };
}

}  // namespace quillarene
