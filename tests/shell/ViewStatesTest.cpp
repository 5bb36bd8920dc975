// The main window's views, command states, ask-to-save gate, status bar,
// timers, help and about, driven through the real controls.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "ViewWindowFixture.h"
#include "core/ParamL.h"
#include "database/ExportProgress.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "platform/UsbSerialPort.h"
#include "shell/UnitAbout.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/DbFixture.h"
#include "support/FakeDesktop.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

// Call-record columns. The last one, index 6, says whether the call has a recording, and the tests
// flip it between 有 and 无.
const QStringList kCallRecordHeader = {"序号",     "通话状态", "姓名",    "电话号码",
                                       "电话时间", "通话时长", "录音文件"};

// ---------------------------------------------------------------- command states

TEST_F(ViewWindow, CallRecordRootPlaysExactlyTheRowsWithARecording) {
    select({"通话记录"});
    // Cells are addressed column first, row second; row 0 is the header, so the one call sits in
    // row 1.
    fillList(kCallRecordHeader, {{"12", "1", "张三", "8001", "2024-03-05", "30", "有"}});
    // Save is turned on by hand to show that updating the states turns it off on this root.
    main_->tlbEditSave->setEnabled(true);
    main_->UpdateCommandStates(1);
    EXPECT_TRUE(main_->pmiListPlayRecord->isEnabled());
    EXPECT_TRUE(main_->tlbPlayRecordbtn->isEnabled());
    EXPECT_TRUE(main_->tlbEditSaveAsBtn->isEnabled());
    EXPECT_TRUE(main_->tlbEditDeleteRecord->isEnabled());
    EXPECT_TRUE(main_->tlbEditCleanRecord->isEnabled());
    EXPECT_FALSE(main_->tlbTreeNewSub->isEnabled());
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());

    // Marking the call as having no recording turns play and save-as off.
    list().setCell(6, 1, QStringLiteral("无"));
    main_->UpdateCommandStates(1);
    EXPECT_FALSE(main_->pmiListPlayRecord->isEnabled());
    EXPECT_FALSE(main_->tlbPlayRecordbtn->isEnabled());
    EXPECT_FALSE(main_->tlbEditSaveAsBtn->isEnabled());
}

TEST_F(ViewWindow, CardGroupStatesReachTreeAndListControls) {
    select({"名片管理", "1"});
    // Group 2 is selected last; with it, the test expects moving up to be allowed and moving down
    // not.
    select({"名片管理", "2"});
    fillList({"头像", "姓名"}, {{"1", "张三"}, {"2", "李四"}, {"3", "王五"}});
    // As the test expects, a non-empty record clipboard lets paste turn on.
    main_->RecordClipboard = {"1,\"x\""};
    main_->UpdateCommandStates(2);
    EXPECT_TRUE(main_->tlbTreeUpSub->isEnabled());
    EXPECT_FALSE(main_->tlbTreeDownSub->isEnabled());
    EXPECT_TRUE(main_->tlbTreeRemoveSub->isEnabled());
    EXPECT_TRUE(main_->pmiTreeEdit->isEnabled());
    EXPECT_FALSE(main_->pmiTreeNewSub->isEnabled());
    EXPECT_TRUE(main_->tlbEditUpRecord->isEnabled());
    EXPECT_TRUE(main_->tlbEditDownRecord->isEnabled());
    EXPECT_TRUE(main_->pmiListPasteRecord->isEnabled());
    EXPECT_TRUE(main_->pmiListDeleteRecord->isEnabled());
}

TEST_F(ViewWindow, NoSelectedNodeChangesNoState) {
    // Enabled by hand; with nothing selected in the tree, the update leaves it untouched.
    main_->tlbTreeRemoveSub->setEnabled(true);
    main_->UpdateCommandStates(1);
    EXPECT_TRUE(main_->tlbTreeRemoveSub->isEnabled());
}

// ---------------------------------------------------------------- Save state, count

TEST_F(ViewWindow, SaveStateFollowsTheStatusColumn) {
    // Column 2 is the status; one row holds 2, and with it save is on.
    fillList({"分组名称", "分组标识", "状态"}, {{"朋友", "1", "0"}, {"同事", "2", "2"}});
    main_->UpdateSaveState();
    EXPECT_TRUE(main_->tlbEditSave->isEnabled());
    EXPECT_TRUE(main_->pmiListSave->isEnabled());
    // With row 2 at 4 and row 1 at 0, save goes off again.
    list().setCell(2, 2, QStringLiteral("4"));
    main_->UpdateSaveState();
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
    EXPECT_FALSE(main_->pmiListSave->isEnabled());
}

TEST_F(ViewWindow, ListWithoutStatusColumnLeavesSaveAndCountAlone) {
    // This header has no status column, so save and the count panel keep what is set below.
    fillList(kCallRecordHeader, {{"12", "1"}});
    main_->tlbEditSave->setEnabled(true);
    main_->StatusPanel(2)->setText(QStringLiteral("连接失败"));
    main_->UpdateSaveState();
    main_->ShowRecordCount();
    EXPECT_TRUE(main_->tlbEditSave->isEnabled());
    EXPECT_EQ(main_->StatusPanel(2)->text(), QStringLiteral("连接失败"));
}

TEST_F(ViewWindow, RecordCountOfOneRowDependsOnItsStatus) {
    select({"名片管理"});
    // A single blank row counts as no record; once its status reads 0, it counts as one.
    fillList({"分组名称", "分组标识", "状态"}, {{" ", " ", " "}});
    main_->ShowRecordCount();
    EXPECT_EQ(main_->StatusPanel(2)->text(), QStringLiteral("当前分组中的记录数：0"));
    list().setCell(2, 1, QStringLiteral("0"));
    main_->ShowRecordCount();
    EXPECT_EQ(main_->StatusPanel(2)->text(), QStringLiteral("当前分组中的记录数：1"));
    // With no tree node current, the count panel is cleared.
    main_->tvTree->setCurrentItem(nullptr);
    main_->ShowRecordCount();
    EXPECT_EQ(main_->StatusPanel(2)->text(), QString());
}

// ---------------------------------------------------------------- the gate

TEST_F(ViewWindow, GateWithNothingPendingAsksNothing) {
    // The internal-contacts node has nothing changed, so the gate returns true with no box and no
    // beep.
    select({"内部通讯"});
    EXPECT_TRUE(main_->ConfirmSaveChanges());
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(messages.beeps, 0);
}

// The database refuses every department update, so the save fails for real.
TEST_F(ViewWindow, GateYesWithAFailingSaveKeepsSaveAndCancels) {
    // Logs in so that a real user database backs the save.
    login();
    sqliteExec(main_->UserDbFile,
               "INSERT INTO Department (Dep_Id, PDep_Id, Dep_Level, Dep_Name, Dep_Order, "
               "Dep_Status) VALUES (7, 0, 0, '总部', 0, 0);"
               "CREATE TRIGGER refuse BEFORE UPDATE ON Department "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // Card view comes first, so the gate is asked when the record button switches away.
    main_->ShowCardView();
    select({"内部通讯"});
    main_->ShowSelectedNode();
    ASSERT_EQ(list().cell(0, 1), QStringLiteral("总部"));
    list().setCell(0, 1, QStringLiteral("总部二"));
    // Column 13 is this list's status; 2 marks the edited row, so save turns on.
    list().setCell(13, 1, QStringLiteral("2"));
    main_->UpdateSaveState();
    ASSERT_TRUE(main_->tlbEditSave->isEnabled());
    ASSERT_TRUE(QFileInfo::exists(main_->CacheDir + "Deps.lst"));
    // The scripted box answers yes, so the gate tries the save, which the trigger aborts.
    messages.answer(platform::IDYES);
    main_->RecordBtn->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("部门列表已被修改，要保存吗？")});
    // The failed save keeps save enabled and cancels the switch, so the card bar stays.
    EXPECT_TRUE(main_->tlbEditSave->isEnabled());
    EXPECT_TRUE(main_->pmiListSave->isEnabled());
    EXPECT_TRUE(main_->ToolBarCard->isVisibleTo(main_.get()));
    // The view's lists are written again from the database.
    EXPECT_TRUE(QFileInfo::exists(main_->CacheDir + "Deps.lst"));
    // The trigger kept the old name in the database.
    EXPECT_EQ(sqliteRows(main_->UserDbFile, "SELECT Dep_Name FROM Department"),
              QStringList{QStringLiteral("总部")});
}

TEST_F(ViewWindow, GateNoCancelsTheSwitchAndTheRepeatGoesThrough) {
    select({"名片管理", "1"});
    main_->tlbEditSave->setEnabled(true);
    main_->ShowCardView();
    // Answering no drops the pending change and turns save off, yet it still cancels this switch.
    messages.answer(platform::IDNO);
    main_->RecordBtn->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("名片已经修改，要保存吗？")});
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral(" 警告 ！ ！ ！ "));
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_YESNO | platform::MB_ICONINFORMATION);
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
    EXPECT_FALSE(main_->pmiListSave->isEnabled());
    EXPECT_TRUE(main_->ToolBarCard->isVisibleTo(main_.get()));
    // Nothing is pending now, so the second click switches without another box.
    main_->RecordBtn->click();
    EXPECT_EQ(messages.boxes.size(), 1);
    EXPECT_FALSE(main_->ToolBarCard->isVisibleTo(main_.get()));
    EXPECT_TRUE(main_->ToolBarRec->isVisibleTo(main_.get()));
}

// ---------------------------------------------------------------- views

TEST_F(ViewWindow, ViewButtonsSwitchTheBars) {
    main_->show();
    main_->CardBtn->click();
    EXPECT_TRUE(main_->ToolBarCard->isVisible());
    EXPECT_FALSE(main_->ToolBarRec->isVisible());
    EXPECT_FALSE(main_->PanelThjlSerc->isVisible());
    main_->RecordBtn->click();
    EXPECT_FALSE(main_->ToolBarCard->isVisible());
    EXPECT_TRUE(main_->ToolBarRec->isVisible());
    EXPECT_TRUE(main_->PanelThjlSerc->isVisible());
}

TEST_F(ViewWindow, ViewSwitchHelpAndAboutDoNothingWhileThePlayerShows) {
    AboutBox = new TAboutBox();
    main_->show();
    main_->RecordBtn->click();
    // Lists the working folder before the player opens, to show that the player creates nothing
    // there.
    const QStringList here = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    showPlayer();
    // Nothing to play here: the player says so and stays up, and makes no
    // folder of converted copies where no user's folder is.
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("录音文件不存在 ！ ")});
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), here);
    ASSERT_TRUE(RecordPlayer->isVisible());
    messages.boxes.clear();
    // With the player up, none of these three actions changes the bars, shows a box or opens the
    // about box.
    main_->CardBtn->click();
    main_->HelpBtn->click();
    main_->AboutPm->trigger();
    EXPECT_TRUE(main_->ToolBarRec->isVisible());
    EXPECT_FALSE(main_->ToolBarCard->isVisible());
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_FALSE(AboutBox->isVisible());
}

TEST_F(ViewWindow, CollapseButtonHidesAndShowsTheEditPanel) {
    main_->show();
    // Each click toggles the edit panel, and the tooltip names what the next click will do.
    main_->sbCollapse->click();
    EXPECT_FALSE(main_->pnlEdit->isVisible());
    EXPECT_EQ(main_->sbCollapse->toolTip(), QStringLiteral("显示编辑窗口"));
    main_->sbCollapse->click();
    EXPECT_TRUE(main_->pnlEdit->isVisible());
    EXPECT_EQ(main_->sbCollapse->toolTip(), QStringLiteral("隐藏编辑窗口"));
}

TEST_F(ViewWindow, TreeMenuAndSearchButtonShowTheirOwnTexts) {
    const QList<QPair<QAction*, QString>> items{
        {main_->pmiTreeNewSub, QStringLiteral("添加组或部门")},
        {main_->pmiTreeRemoveSub, QStringLiteral("删除组或部门")},
        {main_->pmiTreeEdit, QStringLiteral("修改组或部门")},
        {main_->pmiTreeExpand, QStringLiteral("全部展开(&E)")},
        {main_->pmiTreeClose, QStringLiteral("全部关闭(&C)")},
    };
    for (const auto& [item, text] : items) EXPECT_EQ(item->text(), text) << text.toStdString();
    EXPECT_EQ(main_->SearchBtn->text(), QStringLiteral("查询"));
    EXPECT_EQ(main_->SearchBtn->toolTip(), QStringLiteral("查找名片"));
}

// ---------------------------------------------------------------- card icon keys

class IconKeys : public ViewWindow {
protected:
    // Every test starts on group 1 with the one card loaded.
    void SetUp() override {
        ViewWindow::SetUp();
        select({"名片管理", "1"});
        fillCard();
    }
    // One card with icon 3 and an unchanged status, its row and the editor's
    // icon row selected.
    void fillCard() {
        // The header is padded to 22 columns, so the status lands at index 22, where the tests
        // read it.
        QStringList header = {"头像", "姓名"};
        while (header.size() < 22) header << QString("列%1").arg(header.size());
        header << QStringLiteral("状态");
        QStringList row = {"3", "张三"};
        while (row.size() < 22) row << " ";
        row << "0";
        fillList(header, {row});
        list().setRow(1);
        // Editor row 0 is the icon row; the tests expect only keys typed there to change the
        // card's icon.
        editor().setRowCount(18);
        editor().setRow(0);
    }
    platform::StringGrid& editor() const { return *main_->sgEdit->grid(); }
    void type(const QString& text) {
        // A key press that carries only text, sent straight to the editor widget so its key
        // handling runs.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(main_->sgEdit, &down);
    }
};

TEST_F(IconKeys, DigitBecomesTheIconAndMarksTheRowChanged) {
    type("7");
    // The digit lands in the editor's icon cell and in column 0 of the card's row.
    EXPECT_EQ(editor().cell(1, 0), "7");
    EXPECT_EQ(list().cell(0, 1), "7");
    // Status 2 marks the row as changed, which also turns save on.
    EXPECT_EQ(list().cell(22, 1), "2");
    EXPECT_TRUE(main_->tlbEditSave->isEnabled());
}

TEST_F(IconKeys, LetterBecomesNought) {
    // A key that is not a digit sets icon 0.
    type("q");
    EXPECT_EQ(editor().cell(1, 0), "0");
    EXPECT_EQ(list().cell(0, 1), "0");
}

TEST_F(IconKeys, OtherRowsAndTheRootAreLeftToTheEditor) {
    editor().setRow(1);
    type("7");
    // On editor row 1, the card's icon stays 3.
    EXPECT_EQ(list().cell(0, 1), "3");
    select({"名片管理"});
    // Selecting the root reloads the list; the same card is put back by hand.
    fillCard();
    type("7");
    EXPECT_EQ(list().cell(0, 1), "3");
    // On the root, the icon stays 3 and the status stays 0, so the row is not marked as changed.
    EXPECT_EQ(list().cell(22, 1), "0");
}

// ---------------------------------------------------------------- status bar and timers

TEST_F(ViewWindow, StatusTickWithTheTelephonePluggedIn) {
    QTemporaryDir dev;
    // The tick finds the file at this path, named by the serial-port variable, and reports it as
    // connected.
    const QString port = dev.filePath("ttyACM0");
    touch(port);
    ScopedEnvironment fixedPort(platform::kSerialPortVariable, port.toUtf8());
    main_->tmStatusTimer();
    // The tick shows the found port, records it in ParamL->PortName and shows image 1.
    EXPECT_EQ(main_->StatusPanel(2)->text(), QStringLiteral("连接成功端口为:") + port);
    EXPECT_EQ(ParamL->PortName, port);
    EXPECT_TRUE(main_->UsbConnected.load());
    EXPECT_EQ(main_->UsbImage(), 1);
    // The time comes from the test's clock, which reads 09:07:30 here.
    EXPECT_TRUE(main_->StatusPanel(1)->text().contains("09:07:30"))
        << main_->StatusPanel(1)->text().toStdString();
    // The date as the rest of the window writes it, whatever the locale.
    EXPECT_TRUE(main_->StatusPanel(1)->text().startsWith("2024-03-05 "))
        << main_->StatusPanel(1)->text().toStdString();
}

TEST_F(ViewWindow, StatusTickWithTheTelephoneUnplugged) {
    ParamL->PortName = QStringLiteral("/dev/ttyACM3");
    main_->UsbConnected = true;
    // The variable names a path that does not exist, so the tick finds no telephone.
    ScopedEnvironment noPort(platform::kSerialPortVariable, QByteArray("/nonexistent/ttyACM9"));
    // 61000 ms after 09:07:30 is 09:08:31, the time checked below.
    clock.advanceMs(61000);
    main_->tmStatusTimer();
    EXPECT_EQ(main_->StatusPanel(2)->text(), QStringLiteral("连接失败"));
    EXPECT_FALSE(main_->UsbConnected.load());
    EXPECT_EQ(main_->UsbImage(), 2);
    // A tick that finds nothing plugged in keeps the last port name.
    EXPECT_EQ(ParamL->PortName, QStringLiteral("/dev/ttyACM3"));
    EXPECT_TRUE(main_->StatusPanel(1)->text().contains("09:08:31"));
}

TEST_F(ViewWindow, StatusTickCountsTheRows) {
    ScopedEnvironment noPort(platform::kSerialPortVariable, QByteArray("/nonexistent/ttyACM9"));
    main_->tmStatusTimer();
    // With no rows, the count text has its own spacing, unlike the filled form below.
    EXPECT_EQ(main_->lblCount->text(), QStringLiteral("共0条  已选0条  第0条"));
    QList<QStringList> rows;
    for (int i = 1; i < 10; ++i) rows.append({QString::number(i), QStringLiteral("张三")});
    fillList({"序号", "姓名"}, rows);
    // Selects rows 3 to 5, which is three rows, with row 3 current.
    list().setSelection(3, 5);
    main_->tmStatusTimer();
    // The position is the current row, the one the editor shows.
    EXPECT_EQ(main_->lblCount->text(), QStringLiteral("共9条 已选3 条  第3 条"));
}

TEST_F(ViewWindow, MainTimerKeepsTheDurationFieldFilled) {
    main_->tmMainTimer();  // no search bar yet: nothing to do
    QLineEdit duration;
    main_->TimeLastEdt = &duration;
    main_->tmMainTimer();
    // An empty duration field is filled with 0; a value already there is kept.
    EXPECT_EQ(duration.text(), "0");
    duration.setText("15");
    main_->tmMainTimer();
    EXPECT_EQ(duration.text(), "15");
    // Cleared so the window keeps no pointer to the local field once it goes.
    main_->TimeLastEdt = nullptr;
}

TEST_F(ViewWindow, ExportsDriveTheProgressBar) {
    ASSERT_NE(exportProgress(), nullptr);
    exportProgress()->ProgressStart(5);
    exportProgress()->ProgressStep();
    EXPECT_EQ(main_->prbMain->maximum(), 5);
    EXPECT_EQ(main_->prbMain->value(), 1);  // the first step is shown
    // Steps between are shown only as often as the pacer allows; the end always.
    for (int i = 2; i <= 5; ++i) exportProgress()->ProgressStep();
    EXPECT_EQ(main_->prbMain->value(), 5);
    exportProgress()->ProgressReset();
    EXPECT_EQ(main_->prbMain->value(), 0);
    // Once the window is gone and frmMain is cleared, exports have no progress bar to drive.
    main_.reset();
    frmMain = nullptr;
    EXPECT_EQ(exportProgress(), nullptr);
}

// ---------------------------------------------------------------- help and about

TEST_F(ViewWindow, HelpWithoutTheHelpFileSaysSo) {
    main_->HelpBtn->click();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("找不到帮助文件！ "));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("提醒"));
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK | platform::MB_ICONINFORMATION);
    // Without the file, nothing is handed to the desktop to open.
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(ViewWindow, HelpOpensTheHelpFileFromButtonAndMenu) {
    // The help file is looked for beside the program, under its name with the chm extension; touch
    // creates it.
    const QString help = platform::ProgramFolder::withExtension("chm");
    touch(help);
    main_->HelpBtn->click();
    main_->HelpPm->trigger();
    // The button and the menu each open the same file once.
    EXPECT_EQ(desktop.opened, QStringList({help, help}));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(ViewWindow, AboutBoxShowsModelessAndOpensItsAddress) {
    AboutBox = new TAboutBox();
    main_->AboutPm->trigger();
    ASSERT_TRUE(AboutBox->isVisible());
    EXPECT_FALSE(AboutBox->isModal());
    EXPECT_FALSE(AboutBox->lblWebAddress->text().isEmpty());
    EXPECT_TRUE(AboutBox->btnOK->isDefault());
    // Activating the label's link hands that address to the desktop to open.
    emit AboutBox->lblWebAddress->linkActivated(QStringLiteral("https://www.example.com/"));
    EXPECT_EQ(desktop.opened, QStringList{QStringLiteral("https://www.example.com/")});
    AboutBox->btnOK->click();
    EXPECT_FALSE(AboutBox->isVisible());
}

}  // namespace
