/*
 * Starts real processes through QtProgramStarter and waits for its callback, which hands over a
 * shared process object, or null when the program cannot be started.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "game_share/library/program_starter.h"
#include "support/wait.h"

using namespace quillarene;
using namespace quillarene::test;

#ifndef Q_OS_WIN

TEST(QtProgramStarter, StartsInTheFolderAndReportsTheExit) {
    QTemporaryDir folder;
    QObject context;
    QtProgramStarter starter;
    bool answered = false;
    std::shared_ptr<StartedProcess> process;
    // The marker has a relative name, so finding it in the folder proves that the working folder
    // was applied; exit status 3 cannot be mistaken for an ordinary success.
    starter.start("/bin/sh", {"-c", "echo started > marker; exit 3"}, folder.path(), &context,
                  [&](std::shared_ptr<StartedProcess> p) {
                      answered = true;
                      process = std::move(p);
                  });
    ASSERT_TRUE(waitUntil([&] { return answered; }, 5000));
    // The polling below dereferences the pointer, so a null one has to end the test here.
    ASSERT_TRUE(process);
    ASSERT_TRUE(waitUntil([&] { return process->hasExited(); }, 10000));
    EXPECT_EQ(process->exitCode(), 3);
    EXPECT_TRUE(QFile::exists(folder.path() + "/marker"));
}

TEST(QtProgramStarter, MissingProgramGivesNoProcess) {
    QObject context;
    QtProgramStarter starter;
    bool answered = false;
    // Begins non-null, so a null pointer at the end can only have come from the callback.
    std::shared_ptr<StartedProcess> process = std::make_shared<StartedProcess>();
    starter.start("/nonexistent/game.exe", {}, std::nullopt, &context,
                  [&](std::shared_ptr<StartedProcess> p) {
                      answered = true;
                      process = std::move(p);
                  });
    ASSERT_TRUE(waitUntil([&] { return answered; }, 5000));
    EXPECT_FALSE(process);
}

#endif
