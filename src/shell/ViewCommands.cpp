// The two views and their switch, help, the about box and the edit-panel
// switch; the wiring of these commands and of the timers.
#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "platform/DesktopShell.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/StringGridView.h"
#include "shell/EventHook.h"
#include "shell/UnitAbout.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"

using shell::EventHook;

// Connects the view buttons, the help and about items, the collapse button and both timers, and
// hooks the editor grid's key presses and the list grid's resizes. Each connect adds one more
// connection, so this is called once.
void TfrmMain::wireViewCommands() {
    connect(RecordBtn, &QToolButton::clicked, this, &TfrmMain::RecordBtnClick);
    connect(CardBtn, &QToolButton::clicked, this, &TfrmMain::CardBtnClick);
    connect(HelpBtn, &QToolButton::clicked, this, &TfrmMain::HelpBtnClick);
    connect(HelpPm, &QAction::triggered, this, &TfrmMain::HelpPmClick);
    connect(AboutPm, &QAction::triggered, this, &TfrmMain::AboutPmClick);
    connect(sbCollapse, &QToolButton::clicked, this, &TfrmMain::sbCollapseClick);
    connect(tmStatus, &QTimer::timeout, this, &TfrmMain::tmStatusTimer);
    connect(tmMain, &QTimer::timeout, this, &TfrmMain::tmMainTimer);
    new EventHook(sgEdit, QEvent::KeyPress, [this](QEvent* event) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only a single printable character reaches sgEditKeyPress. The hook gets its answer back,
        // which is true only when the key set a card icon.
        if (text.size() != 1 || !text[0].isPrint()) return false;
        QChar key = text[0];
        return sgEditKeyPress(key);
    });
    new EventHook(sgList, QEvent::Resize, [this](QEvent*) {
        pnlListResize();
        return false;
    });
    registerExportProgress();
}

void TfrmMain::RecordBtnClick() {
    // Neither view switch runs while the player shows. ConfirmSaveChanges returns false both after
    // a No and after a dismissed box. So after a No the switch happens on the next click, once
    // nothing is pending.
    if (playerShowing() || !ConfirmSaveChanges()) return;
    ShowRecordView();
}

void TfrmMain::CardBtnClick() {
    if (playerShowing() || !ConfirmSaveChanges()) return;
    ShowCardView();
}

void TfrmMain::ShowRecordView() {
    ToolBarCard->hide();
    PanelThjlSerc->show();
    ToolBarRec->show();
    // The tree is loaded before the editor is refreshed, so the row shown belongs to the list of
    // the new view.
    LoadRecordTree();
    ShowCurrentRowAfterClear();
}

void TfrmMain::ShowCardView() {
    ToolBarCard->show();
    PanelThjlSerc->hide();
    ToolBarRec->hide();
    LoadCardTree();
    ShowCurrentRowAfterClear();
}

// The editor is cleared with the old view, and then shows the row that the
// new view's list made current, so that what it shows is what an edit changes.
void TfrmMain::ShowCurrentRowAfterClear() {
    ShowListRow(sgList->grid()->row());
}

void TfrmMain::HelpBtnClick() {
    if (!playerShowing()) ShowHelp();
}

void TfrmMain::HelpPmClick() {
    if (!playerShowing()) ShowHelp();
}

void TfrmMain::ShowHelp() {
    // The help file is the path ProgramFolder gives for the chm extension. When it is missing, an
    // information box says so instead.
    const QString helpFile = platform::ProgramFolder::withExtension(QStringLiteral("chm"));
    if (QFileInfo::exists(helpFile)) {
        platform::desktopShell().open(helpFile);
        return;
    }
    platform::MessageBox(QStringLiteral("找不到帮助文件！ "), QStringLiteral("提醒"),
                         platform::MB_OK | platform::MB_ICONINFORMATION);
}

void TfrmMain::AboutPmClick() {
    // AboutBox may be null. Raising it brings an about box that is already open to the front.
    if (playerShowing() || !AboutBox) return;
    AboutBox->show();
    AboutBox->raise();
}

void TfrmMain::sbCollapseClick() {
    // Checked means collapsed. The caption and tooltip then name what the next click does.
    const bool collapsed = sbCollapse->isChecked();
    pnlEdit->setVisible(!collapsed);
    const QString hint =
        collapsed ? QStringLiteral("显示编辑窗口") : QStringLiteral("隐藏编辑窗口");
    sbCollapse->setText(hint);
    sbCollapse->setToolTip(hint);
}
