#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace quillarene {

class Clock;
class PcFiles;
class ProcessRunner;
class ProgramStarter;

// The talk companion's executable in the first of its install folders (per user, 64-bit, 32-bit
// program folder) that holds it; each folder counts only when its variable is set.
std::optional<QString> locateTalkExe(const PcFiles& files);

// Starts the talk companion for the signed-in customer and hands it the customer's cloud
// tokens through a session file in the data folder that lives at most sessionFileLife.
class TalkPlugin : public QObject {
public:
    static inline const QString kExeName = QStringLiteral("quillarene_talk.exe");
    static constexpr qint64 kSessionFileLifeMs = 30'000;
    static constexpr int kTaskkillTimeoutMs = 30'000;
    // Lets the ended companion let go of its files before the next one starts.
    static constexpr qint64 kAfterTaskkillMs = 600;

    struct Deps {
        std::function<QString()> dataDir;
        ProgramStarter& starter;
        ProcessRunner& runner;
        Clock& clock;
        // The PC's files and environment the executable is looked for in.
        std::function<const PcFiles&()> files;
        bool developer = false;
        qint64 sessionFileLifeMs = kSessionFileLifeMs;
    };

    explicit TalkPlugin(Deps deps, QObject* parent = nullptr);

    std::optional<QString> locate() const;
    // done gets nothing once the companion started, else the Persian reason; it runs unless
    // context is destroyed first.
    void launch(const QString& accessToken, const QString& refreshToken, QObject* context,
                std::function<void(std::optional<QString>)> done);
    // Deletes every session file in the data folder: at start-up (one a crash left behind)
    // and when the customer's session ends, so no customer's tokens stay on the PC.
    void removeSessionFiles() const;

    // Each launch writes a file of its own, so an earlier launch's removal never takes a later
    // companion's file before it was read.
    static bool isSessionFileName(const QString& name);

private:
    void startCompanion(const QString& exe, const QString& accessToken, const QString& refreshToken,
                        QObject* context, std::function<void(std::optional<QString>)> done);

    Deps deps_;
};

}  // namespace quillarene
