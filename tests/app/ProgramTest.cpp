#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "app/Program.h"
#include "app/WindowSet.h"
#include "core/ParamL.h"
#include "platform/ProgramFolder.h"
#include "platform/SingleInstance.h"
#include "shell/StartUp.h"
#include "shell/UnitMain.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void TearDown() override { DebugSwitch = false; }
    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    QTemporaryDir guardFolder;
};

TEST_F(ProgramTest, SecondCopyIsRefusedAndTouchesNothing) {
    const platform::SingleInstanceGuard first(kInstanceGuardName, guardFolder.path());
    ASSERT_FALSE(first.alreadyRunning());
    EXPECT_EQ(RunProgram({}, guardFolder.path()), -1);
    EXPECT_EQ(messages.beeps, 1);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("澜贝录音翎助已经运行"));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("确认"));
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK | platform::MB_ICONWARNING);
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_FALSE(QFileInfo::exists(platform::ProgramFolder::withExtension("ini")));
    EXPECT_TRUE(QFileInfo::exists(first.lockFilePath()));
}

struct RunSeen {
    int windows = 0;
    bool mainShown = false;
    bool mainMaximized = false;
    QStringList otherShown;
    bool settingsMade = false;
    bool debug = false;
};

// Runs the program until its event loop has started, looks at the windows,
// then ends the loop.
RunSeen runOnce(const QStringList& arguments, const QString& guardFolder, int& result) {
    RunSeen seen;
    QTimer::singleShot(0, [&seen] {
        const QList<QWidget*> windows = WindowSet();
        seen.windows = windows.size();
        seen.mainShown = frmMain && frmMain->isVisible();
        seen.mainMaximized = frmMain && frmMain->isMaximized();
        for (QWidget* w : windows.mid(1))
            if (w->isVisible()) seen.otherShown << w->objectName();
        seen.settingsMade = ParamL != nullptr;
        seen.debug = DebugSwitch;
        QCoreApplication::quit();
    });
    result = RunProgram(arguments, guardFolder);
    return seen;
}

TEST_F(ProgramTest, RunCreatesTheWindowSetShowsTheMainWindowAndCleansUp) {
    int result = -2;
    const RunSeen seen = runOnce({}, guardFolder.path(), result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen.windows, 12);
    EXPECT_TRUE(seen.mainShown);
    EXPECT_TRUE(seen.mainMaximized);
    // Only the login window may have come up, through the main window's activation.
    EXPECT_TRUE(seen.otherShown.isEmpty() || seen.otherShown == QStringList{"frmLogin"})
        << seen.otherShown.join(' ').toStdString();
    EXPECT_TRUE(seen.settingsMade);
    EXPECT_FALSE(seen.debug);
    EXPECT_TRUE(WindowSet().isEmpty());
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(ParamL, nullptr);
    EXPECT_TRUE(QFileInfo::exists(platform::ProgramFolder::withExtension("ini")));
    EXPECT_FALSE(QFileInfo::exists(platform::ProgramFolder::withExtension("log")));
    // The guard is given back at the end of the run.
    const platform::SingleInstanceGuard next(kInstanceGuardName, guardFolder.path());
    EXPECT_FALSE(next.alreadyRunning());
}

TEST_F(ProgramTest, DebugSwitchWritesTheLog) {
    int result = -2;
    const RunSeen seen = runOnce({" -d "}, guardFolder.path(), result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(seen.debug);
    EXPECT_TRUE(QFileInfo::exists(platform::ProgramFolder::withExtension("log")));
}

}  // namespace
