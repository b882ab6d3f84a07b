// The Windows host with Qt (built only by a native Windows build with Qt for Windows).
//
// The engine is QGuiApplication and the agent's QQuickWindow is the main window: it is
// created hidden by agentMain and shown under the topmost splash, and its first
// frameSwapped closes the splash. The window is not embedded into a host window, because the
// window modes (full screen, compact chip, always on top) act on that top-level window.
#include <windows.h>

#include <QGuiApplication>
#include <QStringList>
#include <string>
#include <vector>

#include "host_text_win32.h"
#include "main.h"
#include "splash_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    if (quillarene::ShouldShowSplash(commandLine)) quillarene::StartSplash(instance);
    // Every argument reaches the application, also those QGuiApplication takes for itself.
    const std::vector<std::string> utf8Args = quillarene::CommandLineToUtf8Args();
    QStringList args;
    for (const std::string& arg : utf8Args) args.append(QString::fromStdString(arg));

    int argc = 1;
    char program[] = "quillarene_agent";
    char* argv[] = {program, nullptr};
    QGuiApplication::setApplicationName(QStringLiteral("Quillarene Agent"));
    QGuiApplication app(argc, argv);
    quillarene::AgentHooks hooks;
    hooks.firstFrame = [] { quillarene::CloseSplash(); };
    const int code = quillarene::agentMain(args, hooks);
    // An early exit (second instance, another user) never drew a frame.
    quillarene::CloseSplash();
    return code;
}
