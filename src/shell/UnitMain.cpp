#include "shell/UnitMain.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/AppDebug.h"
#include "core/AppException.h"
#include "core/GroupIndex.h"
#include "core/ParamL.h"
#include "core/RunningWorkers.h"
#include "database/DatabaseCheck.h"
#include "database/Dbmanage.h"
#include "database/Pinyin.h"
#include "database/RecordingDeletes.h"
#include "database/TemplateCheck.h"
#include "platform/AnsiText.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/EventGuard.h"
#include "shell/RestoreMark.h"
#include "shell/StartUp.h"
#include "shell/UnitLogin.h"
#include "shell/recordPlay.h"

TfrmMain* frmMain = nullptr;
TAppDebug* AppDebug = nullptr;

namespace {

QToolButton* addButton(QToolBar* bar, const char* name, const QString& hint) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(hint);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

QAction* addItem(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu* newMenu(QWidget* owner, const char* name) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

QToolBar* newToolBar(QWidget* owner, const char* name, Qt::Orientation orientation) {
    auto* bar = new QToolBar(owner);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setAccessibleName(QString::fromLatin1(name));
    bar->setOrientation(orientation);
    return bar;
}

// A right click on the view pops up its menu where the mouse is.
void attachPopup(QAbstractScrollArea* view, QMenu* menu) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        view, &QWidget::customContextMenuRequested, menu,
        [view, menu](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
}

// Grids and trees show no text of their own; their name is also their
// accessible name, so tests and assistive tools can find them.
template <class W>
W* namedView(QWidget* owner, const char* name) {
    auto* view = new W(owner);
    view->setObjectName(QString::fromLatin1(name));
    view->setAccessibleName(QString::fromLatin1(name));
    return view;
}

// The two images of the connection button, drawn here: a handset, green
// when the telephone is connected, grey and struck through when not.
QIcon usbImage(bool connected) {
    QPixmap image(24, 24);
    image.fill(Qt::transparent);
    QPainter paint(&image);
    paint.setRenderHint(QPainter::Antialiasing);
    paint.setPen(Qt::NoPen);
    paint.setBrush(connected ? QColor(0, 150, 60) : QColor(140, 140, 140));
    paint.drawRoundedRect(QRectF(3, 2, 6, 20), 3, 3);
    paint.drawRoundedRect(QRectF(15, 2, 6, 20), 3, 3);
    paint.drawRect(QRectF(7, 9, 10, 6));
    if (!connected) {
        paint.setPen(QPen(QColor(200, 0, 0), 3));
        paint.drawLine(QPointF(3, 21), QPointF(21, 3));
    }
    return QIcon(image);
}

void attachMenu(QToolButton* button, QMenu* menu, QToolButton::ToolButtonPopupMode mode) {
    button->setMenu(menu);
    button->setPopupMode(mode);
}

}  // namespace

TfrmMain::TfrmMain(QWidget* owner) : QMainWindow(owner) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("澜贝录音翎助"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    setFont(font);
    buildControls();
    connectRecordingCommands();
    ConnectTransferCommands();
    ConnectSaveCommands();
    ConnectBackupCommands();
    ConnectExchangeCommands();
    connectNavigation();
    wireViewCommands();
    wireListGrid();
    ConnectTreeCommands();
    wireListEditing();
    // The design size, within the screen's available area.
    const QRect area = screen()->availableGeometry();
    resize(std::min(1308, area.width()), std::min(723, area.height()));

    HelpFile = platform::ProgramFolder::withExtension(QStringLiteral("hlp"));
    shell::setExceptionHandler(
        [this](QObject* sender, const QString& message) { AppExceptionHandler(sender, message); });
    createSettingsAndLog();
}

TfrmMain::~TfrmMain() {
    // Focus moves while the children go: no application signal may reach
    // this window once it is no longer one.
    disconnect(qApp, nullptr, this, nullptr);
    FormDestroy();
    shell::setExceptionHandler({});
}

void TfrmMain::createSettingsAndLog() {
    try {
        ParamL = new TParamL();
        AppDebug = new TAppDebug();
        AppDebug->SetDebug(DebugSwitch);
    } catch (AppException& e) {
        // A fatal level asks the application to end; a log that cannot be
        // opened only warns.
        e.Show();
    }
}

void TfrmMain::AppExceptionHandler(QObject*, const QString& message) {
    shell::showExceptionAndTerminate(message);
}

void TfrmMain::ShowUsbImage(bool connected) {
    UsbConnBtn->setIcon(usbImage(connected));
    usbImageShown_ = connected ? 1 : 2;
}

QLabel* TfrmMain::StatusPanel(int index) const {
    return statusPanels_.value(index);
}

// ---------------------------------------------------------------- controls

void TfrmMain::buildControls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBars());

    splHorazontal = new QSplitter(Qt::Horizontal, central);
    splHorazontal->setObjectName(QStringLiteral("splHorazontal"));
    splHorazontal->addWidget(buildTreePanel());
    splVertical = new QSplitter(Qt::Vertical, splHorazontal);
    splVertical->setObjectName(QStringLiteral("splVertical"));
    splVertical->addWidget(buildListPanel());
    splVertical->addWidget(buildEditPanel());
    splHorazontal->addWidget(splVertical);
    splHorazontal->setStretchFactor(1, 1);
    splHorazontal->setSizes({260, 1040});
    splVertical->setSizes({480, 200});
    layout->addWidget(splHorazontal, 1);
    setCentralWidget(central);

    buildStatusBar();

    tmStatus = new QTimer(this);
    tmStatus->setObjectName(QStringLiteral("tmStatus"));
    tmStatus->setInterval(500);
    tmMain = new QTimer(this);
    tmMain->setObjectName(QStringLiteral("tmMain"));
    tmMain->setInterval(800);
    tmStatus->start();
    tmMain->start();
}

QWidget* TfrmMain::buildTopBars() {
    auto* bars = new QWidget(this);
    bars->setObjectName(QStringLiteral("pnlTop"));
    auto* rows = new QVBoxLayout(bars);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* row = new QHBoxLayout;
    rows->addLayout(row);

    ToolBarTop = newToolBar(bars, "ToolBarTop", Qt::Horizontal);
    RecordBtn = addButton(ToolBarTop, "RecordBtn", QStringLiteral("录音管理"));
    CardBtn = addButton(ToolBarTop, "CardBtn", QStringLiteral("名片管理"));
    HelpBtn = addButton(ToolBarTop, "HelpBtn", QStringLiteral("帮助"));
    pmHelp = newMenu(this, "pmHelp");
    HelpPm = addItem(pmHelp, "HelpPm", QStringLiteral("翎助帮助"));
    excel1 = addItem(pmHelp, "excel1", QStringLiteral("安装Excel驱动"));
    AboutPm = addItem(pmHelp, "AboutPm", QStringLiteral("关于"));
    attachMenu(HelpBtn, pmHelp, QToolButton::MenuButtonPopup);
    ChangeUserBtn = addButton(ToolBarTop, "ChangeUserBtn", QStringLiteral("切换用户"));
    Exitbtn = addButton(ToolBarTop, "Exitbtn", QStringLiteral("退出"));
    UsbConnBtn = addButton(ToolBarTop, "UsbConnBtn", QString());
    UsbConnBtn->setAccessibleName(QStringLiteral("UsbConnBtn"));
    UsbConnBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ShowUsbImage(false);
    connect(ChangeUserBtn, &QToolButton::clicked, this, &TfrmMain::ChangeUserBtnClick);
    connect(Exitbtn, &QToolButton::clicked, this, &TfrmMain::ExitBtnClick);
    row->addWidget(ToolBarTop);
    row->addStretch(1);
    // The view tool bars and the record search bar share the second row.
    row = new QHBoxLayout;
    rows->addLayout(row);

    ToolBarRec = newToolBar(bars, "ToolBarRec", Qt::Horizontal);
    RecReciveBtn = addButton(ToolBarRec, "RecReciveBtn", QStringLiteral("接收电话端的数据"));
    RecImportBtn = addButton(ToolBarRec, "RecImportBtn", QStringLiteral("从备份导入数据"));
    RecExportBtn = addButton(ToolBarRec, "RecExportBtn", QStringLiteral("备份当前的内容 "));
    pmRecExport = newMenu(this, "pmRecExport");
    pmBackup = addItem(pmRecExport, "pmBackup", QStringLiteral("导出到备份"));
    pmExcel = addItem(pmRecExport, "pmExcel", QStringLiteral("导出到EXCEL"));
    attachMenu(RecExportBtn, pmRecExport, QToolButton::MenuButtonPopup);
    row->addWidget(ToolBarRec);

    ToolBarCard = newToolBar(bars, "ToolBarCard", Qt::Horizontal);
    CardReciveBtn = addButton(ToolBarCard, "CardReciveBtn", QStringLiteral("接收电话端的名片记录"));
    SendBtn = addButton(ToolBarCard, "SendBtn", QStringLiteral("将本地的名片发送到电话端"));
    ImportBtn = addButton(ToolBarCard, "ImportBtn", QStringLiteral("导入"));
    pmImport = newMenu(this, "pmImport");
    pmiImportback = addItem(pmImport, "pmiImportback", QStringLiteral("从备份导入(&R)"));
    pmiImportCSV = addItem(pmImport, "pmiImportCSV", QStringLiteral("从EXCEL文件导入(&C)"));
    attachMenu(ImportBtn, pmImport, QToolButton::MenuButtonPopup);
    ExportBtn = addButton(ToolBarCard, "ExportBtn", QStringLiteral("导出"));
    pmExport = newMenu(this, "pmExport");
    mnik5100 = addItem(pmExport, "mnik5100", QStringLiteral("导出k5100备份(&A)"));
    mnik5100v = addItem(pmExport, "mnik5100v", QStringLiteral("导出k5100v备份(&B)"));
    pmiExportBackup = addItem(pmExport, "pmiExportBackup", QStringLiteral("导出k5200v备份(&C)"));
    pmiExportCSV = addItem(pmExport, "pmiExportCSV", QStringLiteral("导出到EXCEL文件(&D)"));
    // A click on the button itself makes the first backup of the menu.
    attachMenu(ExportBtn, pmExport, QToolButton::MenuButtonPopup);
    SearchBtn = addButton(ToolBarCard, "SearchBtn", QStringLiteral("查询"));
    SearchBtn->setToolTip(QStringLiteral("查找名片"));
    CleanBtn = addButton(ToolBarCard, "CleanBtn", QStringLiteral("清空名片"));
    row->addWidget(ToolBarCard);

    row->addStretch(1);
    // The record search bar has a row of its own: beside the tool bar it
    // would widen the window.
    row = new QHBoxLayout;
    rows->addLayout(row);
    PanelThjlSerc = buildSearchControls(bars);
    row->addWidget(PanelThjlSerc);
    row->addStretch(1);
    return bars;
}

QWidget* TfrmMain::buildTreePanel() {
    pnlTree = new QWidget(this);
    pnlTree->setObjectName(QStringLiteral("pnlTree"));
    auto* row = new QHBoxLayout(pnlTree);
    row->setContentsMargins(0, 0, 0, 0);
    tlbTree = newToolBar(pnlTree, "tlbTree", Qt::Vertical);
    tlbTreeNewSub = addButton(tlbTree, "tlbTreeNewSub", QStringLiteral("添加组或部门"));
    tlbTreeRemoveSub = addButton(tlbTree, "tlbTreeRemoveSub", QStringLiteral("删除组或部门"));
    tlbTreeModifySub = addButton(tlbTree, "tlbTreeModifySub", QStringLiteral("修改组或部门"));
    tlbTreeUpSub = addButton(tlbTree, "tlbTreeUpSub", QStringLiteral("上移组或部门"));
    tlbTreeDownSub = addButton(tlbTree, "tlbTreeDownSub", QStringLiteral("下移组或部门"));
    row->addWidget(tlbTree);

    tvTree = namedView<QTreeWidget>(pnlTree, "tvTree");
    tvTree->setHeaderHidden(true);
    tvShape = namedView<QTreeWidget>(pnlTree, "tvShape");
    tvShape->setHeaderHidden(true);
    tvShape->hide();
    row->addWidget(tvTree, 1);

    pmTree = newMenu(this, "pmTree");
    attachPopup(tvTree, pmTree);
    pmiTreeNewSub = addItem(pmTree, "pmiTreeNewSub", QStringLiteral("添加组或部门"));
    pmiTreeRemoveSub = addItem(pmTree, "pmiTreeRemoveSub", QStringLiteral("删除组或部门"));
    pmiTreeEdit = addItem(pmTree, "pmiTreeEdit", QStringLiteral("修改组或部门"));
    pmiTreeExpand = addItem(pmTree, "pmiTreeExpand", QStringLiteral("全部展开(&E)"));
    pmiTreeClose = addItem(pmTree, "pmiTreeClose", QStringLiteral("全部关闭(&C)"));
    for (QWidget* w :
         {static_cast<QWidget*>(tlbTreeNewSub), static_cast<QWidget*>(tlbTreeRemoveSub),
          static_cast<QWidget*>(tlbTreeModifySub), static_cast<QWidget*>(tlbTreeUpSub),
          static_cast<QWidget*>(tlbTreeDownSub)})
        w->setEnabled(false);
    for (QAction* a : {pmiTreeNewSub, pmiTreeRemoveSub, pmiTreeEdit}) a->setEnabled(false);
    return pnlTree;
}

QWidget* TfrmMain::buildListPanel() {
    pnlList = new QWidget(this);
    pnlList->setObjectName(QStringLiteral("pnlList"));
    auto* column = new QVBoxLayout(pnlList);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    EdtToolBar = newToolBar(pnlList, "EdtToolBar", Qt::Horizontal);
    tlbPlayRecordbtn = addButton(EdtToolBar, "tlbPlayRecordbtn", QStringLiteral("播放"));
    tlbEditSave = addButton(EdtToolBar, "tlbEditSave", QStringLiteral("保存"));
    tlbEditDeleteRecord = addButton(EdtToolBar, "tlbEditDeleteRecord", QStringLiteral("删除"));
    tlbEditAddRecord = addButton(EdtToolBar, "tlbEditAddRecord", QStringLiteral("添加记录"));
    tlbEditUpRecord = addButton(EdtToolBar, "tlbEditUpRecord", QStringLiteral("上移记录"));
    tlbEditDownRecord = addButton(EdtToolBar, "tlbEditDownRecord", QStringLiteral("下移记录"));
    tlbEditCleanRecord = addButton(EdtToolBar, "tlbEditCleanRecord", QStringLiteral("清空记录"));
    tlbEditSaveAsBtn = addButton(EdtToolBar, "tlbEditSaveAsBtn", QStringLiteral("另存为"));
    for (QToolButton* b :
         {tlbPlayRecordbtn, tlbEditSave, tlbEditDeleteRecord, tlbEditAddRecord, tlbEditUpRecord,
          tlbEditDownRecord, tlbEditCleanRecord, tlbEditSaveAsBtn})
        b->setEnabled(false);
    bar->addWidget(EdtToolBar);
    lblCount = new QLabel(QStringLiteral("共0条  已选0条  第0条"), pnlList);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    bar->addWidget(lblCount, 1);
    sbCollapse = new QToolButton(pnlList);
    sbCollapse->setObjectName(QStringLiteral("sbCollapse"));
    sbCollapse->setCheckable(true);
    sbCollapse->setText(QStringLiteral("隐藏编辑窗口"));
    sbCollapse->setToolTip(QStringLiteral("隐藏编辑窗口"));
    bar->addWidget(sbCollapse);
    column->addLayout(bar);

    listGrid_ = std::make_unique<platform::StringGrid>();
    sgList = new platform::StringGridView(listGrid_.get(), pnlList);
    sgList->setObjectName(QStringLiteral("sgList"));
    sgList->setAccessibleName(QStringLiteral("sgList"));
    column->addWidget(sgList, 1);
    pmList = newMenu(this, "pmList");
    attachPopup(sgList, pmList);
    pmiListPlayRecord = addItem(pmList, "pmiListPlayRecord", QStringLiteral("播放"));
    pmiListSave = addItem(pmList, "pmiListSave", QStringLiteral("保存全部记录(&S)"));
    pmiListAddRecord = addItem(pmList, "pmiListAddRecord", QStringLiteral("添加记录(&A)"));
    pmiListDeleteRecord =
        addItem(pmList, "pmiListDeleteRecord", QStringLiteral("删除选定记录(&D)"));
    pmiListCopyRecord = addItem(pmList, "pmiListCopyRecord", QStringLiteral("复制选定记录(&C)"));
    pmiListPasteRecord = addItem(pmList, "pmiListPasteRecord", QStringLiteral("粘贴记录(&P)"));
    pmiListSave->setEnabled(false);
    pmiListPasteRecord->setEnabled(false);
    return pnlList;
}

QWidget* TfrmMain::buildEditPanel() {
    pnlEdit = new QWidget(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    auto* column = new QVBoxLayout(pnlEdit);
    column->setContentsMargins(0, 0, 0, 0);
    editGrid_ = std::make_unique<platform::StringGrid>(2, 2);
    // Editor row r stands for list column r: no header row, captions in column 0.
    editGrid_->setFixedRows(0);
    editGrid_->setFixedCols(1);
    sgEdit = new platform::StringGridView(editGrid_.get(), pnlEdit);
    sgEdit->setObjectName(QStringLiteral("sgEdit"));
    sgEdit->setAccessibleName(QStringLiteral("sgEdit"));
    // The value column takes the panel's width: values are read and typed here.
    sgEdit->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(sgEdit);
    pmIcons = newMenu(this, "pmIcons");
    for (int i = 1; i <= 16; ++i) {
        const QString text = QString::number(i).rightJustified(4, QLatin1Char(' '));
        pmIcons->addAction(text)->setObjectName(
            QStringLiteral("Icon%1").arg(i - 1, 2, 10, QLatin1Char('0')));
    }
    // The work grids are tables without a view.
    bufferGrid_ = std::make_unique<platform::StringGrid>();
    sgBuffer = bufferGrid_.get();
    tempGrid_ = std::make_unique<platform::StringGrid>();
    sgTemp = tempGrid_.get();
    return pnlEdit;
}

void TfrmMain::buildStatusBar() {
    stbMain = new QStatusBar(this);
    stbMain->setObjectName(QStringLiteral("stbMain"));
    stbMain->setAccessibleName(QStringLiteral("stbMain"));
    stbMain->setSizeGripEnabled(false);
    const int widths[] = {22, 120, 300, 420};
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignLeft, Qt::AlignRight};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(stbMain);
        panel->setObjectName(QStringLiteral("stbMainPanel%1").arg(i));
        panel->setAccessibleName(panel->objectName());
        panel->setMinimumWidth(widths[i]);
        panel->setAlignment(aligns[i] | Qt::AlignVCenter);
        stbMain->addWidget(panel, i == 3 ? 1 : 0);
        statusPanels_.append(panel);
    }
    // The progress bar lies over the last panel.
    prbMain = new QProgressBar(statusPanels_[3]);
    prbMain->setObjectName(QStringLiteral("prbMain"));
    prbMain->setAccessibleName(QStringLiteral("prbMain"));
    prbMain->setTextVisible(false);
    prbMain->setValue(0);
    auto* over = new QHBoxLayout(statusPanels_[3]);
    over->setContentsMargins(0, 0, 0, 0);
    over->addWidget(prbMain);
    setStatusBar(stbMain);
}

// ---------------------------------------------------------------- events

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The main window's closing ends the run.
    if (FormCloseQuery()) {
        event->accept();
        platform::messages().terminateApplication();
    } else {
        event->ignore();
    }
}

void TfrmMain::FormShow() {
    TreeDepthLimit = 6;
    SortAscending = true;
    // A window manager may never activate the new window: the login must not
    // wait for an activation.
    showLoginUntilLoggedIn();
}

void TfrmMain::showLoginUntilLoggedIn() {
    if (!LoggedIn && frmLogin && !frmLogin->isVisible()) frmLogin->show();
}

void TfrmMain::FormActivate() {
    showLoginUntilLoggedIn();
    if (!ParamL) return;
    QApplication::setApplicationName(ParamL->AppName);
    const QString user = ParamL->GetUserName();
    if (!user.isEmpty())
        setWindowTitle(ParamL->AppName + QStringLiteral("  [当前用户: ") + user + QLatin1Char(']'));
}

// A copy running at the end is stopped only when the user agrees; the
// program then ends once it has stopped.
bool TfrmMain::FormCloseQuery() {
    if (!AskToStopCopy() || !ConfirmSaveChanges()) return false;
    RequestCopiesStop();
    return true;
}

void TfrmMain::EndSession() {
    DeleteCacheFiles();
    saveSettings();
}

void TfrmMain::FormDestroy() {
    EndSession();
    DepIndex.reset();
    CardGroupIndex.reset();
    ResGroupIndex.reset();
    delete AppDebug;
    AppDebug = nullptr;
    delete ParamL;
    ParamL = nullptr;
    endUserDatabaseSession();
}

// The settings are written here, where a failure can still be shown; the
// settings object's destructor then only repeats what cannot fail loudly.
void TfrmMain::saveSettings() {
    if (!ParamL) return;
    try {
        ParamL->Save();
        ParamL->SaveUserConfig();
    } catch (AppException& e) {
        e.Show();
    }
}

// ---------------------------------------------------------------- workspace

void TfrmMain::OpenUserWorkspace() {
    if (!ParamL || !ParamL->DataDirProblem.isEmpty()) return;
    const QString user = ParamL->GetUserName();
    // The name becomes a folder: it must name one folder inside the data folder.
    if (!IsSingleFolderName(user)) return;
    endUserDatabaseSession();
    using platform::FolderPath;
    using platform::JoinPath;
    const QString dataDir = ParamL->DataDir;
    QDir folders;
    UserDir = FolderPath(JoinPath(dataDir, user));
    folders.mkpath(UserDir);
    RecordDir = FolderPath(JoinPath(UserDir, platform::kRecordFolderName));
    folders.mkpath(RecordDir);
    CacheDir = FolderPath(JoinPath(dataDir, platform::kCacheFolderName));
    ParamL->WorkDir = UserDir;
    ParamL->TempDir = CacheDir;
    folders.mkpath(CacheDir);

    ProgramDir = FolderPath(platform::ProgramFolder::path());
    const QString defaultDb = JoinPath(ProgramDir, platform::kTemplateDbName);
    UserDbFile = UserDatabaseFileOf(user);
    // What is missing comes from the template; nothing of a name that stands
    // is ever written over.
    for (const QString& database : {UserDbFile, JoinPath(UserDir, QStringLiteral("Tmp.db"))})
        if (!platform::NameTaken(database)) MakeDatabaseFromTemplate(defaultDb, database);
    CurrentDbFile = UserDbFile;
    // From here the file changes: a session that does not end leaves no note.
    ForgetDatabaseSound(UserDbFile);
    OpenDatabase();
    // A killed restore's recordings lie written beside their places: they
    // move in or go before the sweep below.
    finishUnfinishedWork();
    // Copies that an interrupted run left half written are never the user's.
    // A received database is its receive's: the receive's entry says what
    // becomes of it.
    if (RestoreCopiesRunning == 0) platform::RemoveLeftoverTemporaries(UserDir);

    const QDateTime now = QDateTime::currentDateTime();
    RecStopDate->setDate(now.date());
    RecStopTime->setTime(now.time());
    ParamL->ResetTelephoneName();

    DepIndex = std::make_unique<TDepIndex>();
    CardGroupIndex = std::make_unique<TCardGroupIndex>();
    ResGroupIndex = std::make_unique<TResGroupIndex>();
    RecordClipboard.clear();
    RecordClipboardKind = 0;
}

// The one finish of what a killed run of this user left written down in the
// user's folder: a deletion between its rows and its files, a fetch, a
// restore, a backup's switch.
void TfrmMain::finishUnfinishedWork() {
    if (RestoreCopiesRunning > 0 || TransferRunning()) return;
    tellStrayEntries();
    QMap<QString, platform::JournalFinisher> finishers = BackupWorkFinishers();
    // A restore asks the database whether its rows went in.
    finishers.insert(RestoreFinishers(DBApp));
    // Deletes and receives are finished against the user's database; while it
    // is not open their entries stay for a login that opens it.
    if (DBApp)
        finishers.insert(
            RecordingFinishers(UserDir, RecordDir, UserDbFile, *DBApp, [](const QString& text) {
                platform::MessageBox(text, QStringLiteral("提示"),
                                     platform::MB_OK | platform::MB_ICONINFORMATION);
            }));
    platform::FinishUnfinishedWork(UserDir, finishers);
    if (DBApp) RemoveSpentRollbackJournal(UserDbFile);
}

// Files in the user's folder named as records of unfinished work that are
// none of this folder's: each is set aside and told once, never finished here.
void TfrmMain::tellStrayEntries() {
    QStringList told;
    for (const platform::StrayEntry& stray : platform::SetAsideStrayEntries(UserDir)) {
        const QString file = QDir::toNativeSeparators(stray.file);
        told << (stray.damaged
                     ? QStringLiteral("无法读取的未完成工作记录 ， 已移到 ： %1").arg(file)
                     : QStringLiteral("别的文件夹的未完成工作记录 （ %1 ， 列出 %2 个文件 ， 来自 "
                                      "%3 ） ， 没有在这里完成 ， 已移到 ： %4")
                           .arg(stray.kind, QString::number(stray.paths.size()),
                                QDir::toNativeSeparators(stray.writtenFor), file));
    }
    if (told.isEmpty()) return;
    platform::MessageBox(QStringLiteral(" 用户文件夹中有不属于它的未完成工作记录 ！ \n") +
                             told.join(QLatin1Char('\n')),
                         QStringLiteral(" 提示 "), platform::MB_OK | platform::MB_ICONWARNING);
}

QString TfrmMain::UserDatabaseFileOf(const QString& user) {
    const QString userDir = platform::JoinPath(ParamL ? ParamL->DataDir : QString(), user);
    return platform::JoinPath(userDir, MakeUserDbFileName(platform::toAnsi(user)));
}

void TfrmMain::OpenDatabase() {
    CloseDatabase();
    DBApp = new TDBApp(CurrentDbFile);
}

void TfrmMain::endUserDatabaseSession() {
    const bool own =
        DBApp && DBApp->IsOpen() && !UserDbFile.isEmpty() && CurrentDbFile == UserDbFile;
    CloseDatabase();
    if (own) NoteDatabaseSound(UserDbFile);
}

void TfrmMain::CloseDatabase() {
    delete DBApp;
    DBApp = nullptr;
}

// ---------------------------------------------------------------- ending

void TfrmMain::SwitchUser() {
    if (RefusedWhileTransferRuns() || RefusedWhileCopyRuns() || !ConfirmSaveChanges()) return;
    // A worker writes into the outgoing user's folders: one that did not
    // stop keeps the user.
    if (!StopRunningWorkers()) {
        platform::MessageBox(QStringLiteral("后台任务未能停止，请稍后再切换用户！"),
                             QStringLiteral("提示"), platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    sgList->grid()->setRow(1);
    if (frmLogin) frmLogin->show();
}

void TfrmMain::ExitApplication() {
    if (FormCloseQuery()) platform::messages().terminateApplication();
}

void TfrmMain::ChangeUserBtnClick() {
    if (RecordPlayer && RecordPlayer->isVisible()) return;
    SwitchUser();
}

void TfrmMain::ExitBtnClick() {
    if (RecordPlayer && RecordPlayer->isVisible()) return;
    ExitApplication();
}
