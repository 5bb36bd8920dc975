/*
 * Checks the program's twelve top-level windows. SetUp builds them and TearDown destroys them,
 * with a temporary program folder and scripted message boxes around each test. The tests expect a
 * fixed order, matching class and object names, every window hidden at first, and the global
 * pointers cleared once the set is destroyed.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "app/WindowSet.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

class WindowSetTest : public ::testing::Test {
protected:
    void SetUp() override { CreateWindowSet(); }
    void TearDown() override { DestroyWindowSet(); }
    // Members are built before SetUp and destroyed after TearDown, so the folder and the scripted
    // messages outlast the window set.
    TempProgramFolder folder;
    ScopedScriptedMessages messages;
};

TEST_F(WindowSetTest, TwelveWindowsInTheirOrder) {
    const QList<QWidget*> windows = WindowSet();
    const QStringList classes = {"TfrmMain",     "TAboutBox",  "TfrmUserAdd", "TfrmLogin",
                                 "TfrmCom",      "TfrmImport", "TfrmExport",  "TfrmGroupDef",
                                 "TSearchPanel", "TExportRec", "TCardSearch", "TRecordPlayer"};
    const QStringList globals = {"frmMain",     "AboutBox",  "frmUserAdd", "frmLogin",
                                 "frmCom",      "frmImport", "frmExport",  "frmGroupDef",
                                 "SearchPanel", "ExportRec", "CardSearch", "RecordPlayer"};
    // The two name lists are parallel to the window list, so position i names the class and the
    // global of window i.
    ASSERT_EQ(windows.size(), classes.size());
    for (int i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i]->metaObject()->className(), classes[i]) << i;
        EXPECT_EQ(windows[i]->objectName(), globals[i]) << i;
        EXPECT_TRUE(windows[i]->isWindow()) << i;
    }
    // The list positions match the globals, for example 0 is frmMain, 3 is frmLogin and 11 is
    // RecordPlayer.
    EXPECT_EQ(windows[0], frmMain);
    EXPECT_EQ(windows[3], frmLogin);
    EXPECT_EQ(windows[11], RecordPlayer);
}

TEST_F(WindowSetTest, AllHiddenUntilShown) {
    for (QWidget* w : WindowSet()) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

TEST_F(WindowSetTest, DestroyingClearsEveryGlobal) {
    // TearDown destroys the set a second time after this test, so DestroyWindowSet on an already
    // empty set has to do nothing harmful.
    DestroyWindowSet();
    EXPECT_TRUE(WindowSet().isEmpty());
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(frmLogin, nullptr);
    EXPECT_EQ(RecordPlayer, nullptr);
}

}  // namespace
