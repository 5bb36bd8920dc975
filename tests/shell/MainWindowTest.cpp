/*
 * Tests of the main window, from construction to destruction: the settings, log and database
 * globals it creates and frees, the per-user workspace it opens at login, the exit, switch-user
 * and close commands with their save question, the question text chosen by tree root and depth,
 * the cache and settings handling at exit, and the views' menus, accessible names and connection
 * image. Each test gets a fresh window on a temporary program folder, with message boxes and
 * terminations recorded by the scripted message service. Tests that change what construction reads
 * destroy the window, change the setting or file, then build it again.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <stdexcept>

#include "core/AppDebug.h"
#include "core/GroupIndex.h"
#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "platform/AnsiText.h"
#include "platform/ProgramFolder.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/EventGuard.h"
#include "shell/StartUp.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

// Decodes with platform::fromAnsi rather than as UTF-8, so Chinese keys such as the user name can
// be searched in the result; a file that cannot be opened yields an empty string, and the later
// contains checks then fail.
QString readAnsiFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return platform::fromAnsi(file.readAll());
}

// Truncate makes the new bytes the whole file, so writing "mine" over a copied template database
// leaves exactly those four bytes. An ASSERT here only leaves this helper; the calling test
// carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened reads as empty bytes instead of failing the test here.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A main window on a temporary program folder, with the message service
// scripted. The login window and the player exist only where a test makes them.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { createMain(); }
    // The window goes first, then the login window and player a test may have made; the globals
    // are nulled so the next test starts with none. DebugSwitch is reset because
    // DebugSwitchOpensTheLog sets it and the next construction would otherwise open the log.
    void TearDown() override {
        destroyMain();
        delete frmLogin;
        frmLogin = nullptr;
        delete RecordPlayer;
        RecordPlayer = nullptr;
        DebugSwitch = false;
    }
    // The global frmMain points at the owned window; destroyMain clears it so no pointer outlives
    // the deleted window.
    void createMain() {
        main_ = std::make_unique<TfrmMain>();
        frmMain = main_.get();
    }
    void destroyMain() {
        main_.reset();
        frmMain = nullptr;
    }
    // Calling this a second time switches the same window to another user, as the workspace tests
    // do.
    void login(const QString& user) {
        ParamL->SetUserName(user);
        main_->OpenUserWorkspace();
    }
    // Per-user folders and the shared "Temp/" cache are expected beneath this folder.
    QString dataDir() const { return folder.path() + "/user/"; }
    // Selects a node at the given depth under a root of the hidden tree and
    // marks the list as edited.
    void makePending(const QString& rootText, int level) {
        // The root goes into the hidden tree, and each loop pass adds one child named 分组, so level
        // 2 gives root, 分组, 分组, with the deepest one selected. The enabled save button stands for
        // unsaved edits; the exit tests see it disabled after a No.
        auto* node = new QTreeWidgetItem(main_->tvShape, {rootText});
        for (int i = 0; i < level; ++i) node = new QTreeWidgetItem(node, {"分组"});
        main_->tvShape->setCurrentItem(node);
        main_->tlbEditSave->setEnabled(true);
    }

    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    std::unique_ptr<TfrmMain> main_;
};

// Construction alone creates the settings and a closed debug log: no log file, an ini file
// written, no database before a login, and no message box.
TEST_F(MainWindowTest, ConstructionCreatesSettingsAndSilentLog) {
    ASSERT_NE(ParamL, nullptr);
    ASSERT_NE(AppDebug, nullptr);
    EXPECT_FALSE(AppDebug->IsOpen());
    EXPECT_FALSE(QFileInfo::exists(platform::ProgramFolder::withExtension("log")));
    EXPECT_TRUE(QFileInfo::exists(platform::ProgramFolder::withExtension("ini")));
    EXPECT_EQ(DBApp, nullptr);
    EXPECT_FALSE(main_->LoggedIn);
    EXPECT_TRUE(main_->UserDir.isEmpty());
    EXPECT_EQ(main_->HelpFile, platform::ProgramFolder::withExtension("hlp"));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// The switch is read when the window is built, so the window is destroyed and built again after
// setting it.
TEST_F(MainWindowTest, DebugSwitchOpensTheLog) {
    destroyMain();
    DebugSwitch = true;
    createMain();
    ASSERT_NE(AppDebug, nullptr);
    EXPECT_TRUE(AppDebug->IsOpen());
    EXPECT_TRUE(QFileInfo::exists(platform::ProgramFolder::withExtension("log")));
}

// A folder where the settings file should be is no settings file: it is
// named, left as it is, and the settings take their defaults.
TEST_F(MainWindowTest, ASettingsFileThatIsAFolderIsNamedAndTheProgramGoesOn) {
    // The window is destroyed before the ini is replaced, so its save at destruction happens while
    // the file is still a file.
    destroyMain();
    const QString ini = platform::ProgramFolder::withExtension("ini");
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkpath(ini));  // a folder where the file should be
    createMain();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("设置文件“%1”是文件夹，不是普通文件。\n"
                                                     "翎助不读也不改动它，其中的设置都取默认值。")
                                          .arg(QDir::toNativeSeparators(ini)));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("警告！"));
    EXPECT_EQ(messages.terminations, 0);
    ASSERT_NE(ParamL, nullptr);
    // After the second destruction the folder is still there and no further box has been shown.
    destroyMain();
    EXPECT_TRUE(QFileInfo(ini).isDir());
    EXPECT_EQ(messages.boxes.size(), 1);
}

// The thrown text becomes the box text, the application name set just before becomes its caption,
// and the scripted service counts the termination instead of ending the test run.
TEST_F(MainWindowTest, ExceptionEscapingAHandlerIsShownAndEndsTheProgram) {
    QApplication::setApplicationName(QStringLiteral("澜贝翎助"));
    QObject sender;
    shell::guardedDispatch(&sender, []() -> bool { throw std::runtime_error("坏了"); });
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("坏了"));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("澜贝翎助"));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONERROR);
    EXPECT_EQ(messages.terminations, 1);
}

TEST_F(MainWindowTest, FirstShowSetsDepthLimitAndSortDirection) {
    // Set to false first so the test can see the first show turn it back on.
    main_->SortAscending = false;
    main_->show();
    EXPECT_EQ(main_->TreeDepthLimit, 6);
    EXPECT_TRUE(main_->SortAscending);
}

// The first login makes the user folder with its record folder and the shared cache, and copies
// the template byte for byte into both the user database (zs.db for this user) and Tmp.db;
// settings, allocators and the stop date are filled in too.
TEST_F(MainWindowTest, FirstWorkspaceMakesFoldersAndCopiesTheTemplate) {
    login(QStringLiteral("张三"));
    const QString userDir = dataDir() + QStringLiteral("张三/");
    EXPECT_EQ(main_->UserDir, userDir);
    EXPECT_EQ(main_->RecordDir, userDir + "record/");
    EXPECT_EQ(main_->CacheDir, dataDir() + "Temp/");
    EXPECT_EQ(main_->ProgramDir, folder.path() + "/");
    EXPECT_TRUE(QFileInfo(userDir + "record").isDir());
    EXPECT_TRUE(QFileInfo(dataDir() + "Temp").isDir());
    EXPECT_EQ(main_->UserDbFile, userDir + "zs.db");
    EXPECT_EQ(main_->CurrentDbFile, main_->UserDbFile);
    const QByteArray templateBytes = readFile(templateDatabasePath());
    EXPECT_EQ(readFile(userDir + "zs.db"), templateBytes);
    EXPECT_EQ(readFile(userDir + "Tmp.db"), templateBytes);
    ASSERT_NE(DBApp, nullptr);
    EXPECT_TRUE(DBApp->IsOpen());
    EXPECT_EQ(ParamL->WorkDir, userDir);
    EXPECT_EQ(ParamL->TempDir, dataDir() + "Temp/");
    EXPECT_EQ(ParamL->TelephoneName, "K5100");
    EXPECT_NE(main_->DepIndex, nullptr);
    EXPECT_NE(main_->CardGroupIndex, nullptr);
    EXPECT_NE(main_->ResGroupIndex, nullptr);
    EXPECT_EQ(main_->RecStopDate->date(), QDate::currentDate());
}

TEST_F(MainWindowTest, AnExistingUserDatabaseIsNeverOverwritten) {
    login(QStringLiteral("张三"));
    // The database is closed first so both files can be overwritten; the second login must then
    // leave the new bytes alone.
    main_->CloseDatabase();
    const QString userDir = main_->UserDir;
    writeFile(userDir + "zs.db", "mine");
    writeFile(userDir + "Tmp.db", "scratch");
    login(QStringLiteral("张三"));
    EXPECT_EQ(readFile(userDir + "zs.db"), QByteArray("mine"));
    EXPECT_EQ(readFile(userDir + "Tmp.db"), QByteArray("scratch"));
}

TEST_F(MainWindowTest, WithoutTemplateNothingIsCopied) {
    // With the template gone, folders are still made but no database files; DBApp exists yet is
    // not open.
    QFile::remove(folder.file("DefaultDb"));
    login(QStringLiteral("王五"));
    EXPECT_TRUE(QFileInfo(main_->RecordDir).isDir());
    EXPECT_FALSE(QFileInfo::exists(main_->UserDbFile));
    EXPECT_FALSE(QFileInfo::exists(main_->UserDir + "Tmp.db"));
    ASSERT_NE(DBApp, nullptr);
    EXPECT_FALSE(DBApp->IsOpen());
}

// The cache folder is shared by users, while each login starts a new card group allocator at "0"
// and empties the record clipboard and its kind.
TEST_F(MainWindowTest, TwoUsersShareTheCacheAndGetFreshAllocators) {
    login(QStringLiteral("张三"));
    EXPECT_EQ(main_->CardGroupIndex->GetNewIndex(), "0");
    main_->RecordClipboard = {"1,\"x\""};
    main_->RecordClipboardKind = 3;
    const QString cache = main_->CacheDir;
    login(QStringLiteral("李四"));
    EXPECT_EQ(main_->CacheDir, cache);
    EXPECT_EQ(main_->UserDir, dataDir() + QStringLiteral("李四/"));
    EXPECT_TRUE(QFileInfo::exists(main_->UserDir + "ls.db"));
    EXPECT_EQ(main_->CardGroupIndex->GetNewIndex(), "0");
    EXPECT_TRUE(main_->RecordClipboard.isEmpty());
    EXPECT_EQ(main_->RecordClipboardKind, 0);
}

class UnsafeUserName : public MainWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeUserName, OpensNothingOutsideTheDataFolder) {
    // Assigned straight to the field; each rejected name leaves UserDir empty, makes no database
    // object and creates nothing named "evil" beside the data folder.
    ParamL->UserName = QString::fromUtf8(GetParam());
    main_->OpenUserWorkspace();
    EXPECT_TRUE(main_->UserDir.isEmpty());
    EXPECT_EQ(DBApp, nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder.path() + "/evil"));
}

INSTANTIATE_TEST_SUITE_P(Names, UnsafeUserName,
                         ::testing::Values("../evil", "..", ".", "a/b", "", "tab\there"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Cases are named by index because the parameters contain characters
                             // gtest does not accept in test names.
                             return "Case" + std::to_string(info.index);
                         });

// Before any user the title is only the application name; each activation rebuilds it from the
// current user name.
TEST_F(MainWindowTest, CaptionShowsTheUserAndFollowsASwitch) {
    main_->FormActivate();
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("澜贝录音翎助"));
    EXPECT_EQ(QApplication::applicationName(), ParamL->AppName);
    ParamL->SetUserName(QStringLiteral("张三"));
    main_->FormActivate();
    EXPECT_EQ(main_->windowTitle(), ParamL->AppName + QStringLiteral("  [当前用户: 张三]"));
    ParamL->SetUserName(QStringLiteral("李四"));
    main_->FormActivate();
    EXPECT_EQ(main_->windowTitle(), ParamL->AppName + QStringLiteral("  [当前用户: 李四]"));
}

// Activation shows the login window only while LoggedIn is false.
TEST_F(MainWindowTest, ActivationShowsTheLoginUntilSomeoneLoggedIn) {
    frmLogin = new TfrmLogin();
    main_->FormActivate();
    EXPECT_TRUE(frmLogin->isVisible());
    frmLogin->hide();
    main_->LoggedIn = true;
    main_->FormActivate();
    EXPECT_FALSE(frmLogin->isVisible());
}

// CloseDatabase nulls DBApp, and a second call with nothing open is expected to pass quietly.
TEST_F(MainWindowTest, OpenDatabaseReplacesAndCloseClears) {
    login(QStringLiteral("张三"));
    ASSERT_NE(DBApp, nullptr);
    main_->CloseDatabase();
    EXPECT_EQ(DBApp, nullptr);
    main_->CloseDatabase();  // twice is harmless
    main_->OpenDatabase();
    ASSERT_NE(DBApp, nullptr);
    EXPECT_TRUE(DBApp->IsOpen());
}

// With no pending edits the exit terminates without asking anything.
TEST_F(MainWindowTest, ExitWithNothingPendingEndsTheRun) {
    main_->ExitBtnClick();
    EXPECT_EQ(messages.terminations, 1);
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(MainWindowTest, ExitButtonIsWired) {
    main_->Exitbtn->click();
    EXPECT_EQ(messages.terminations, 1);
}

// Answering No to the yes/no question, shown with one beep, keeps the program running and disables
// both save controls, so the repeated exit asks nothing and terminates.
TEST_F(MainWindowTest, ExitAnsweredNoKeepsRunningAndDropsTheEdits) {
    makePending(QStringLiteral("内部通讯"), 0);
    messages.answer(platform::IDNO);
    main_->ExitBtnClick();
    EXPECT_EQ(messages.terminations, 0);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral(" 警告 ！ ！ ！ "));
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_YESNO | platform::MB_ICONINFORMATION);
    EXPECT_EQ(messages.beeps, 1);
    EXPECT_FALSE(main_->tlbEditSave->isEnabled());
    EXPECT_FALSE(main_->pmiListSave->isEnabled());
    // Repeated, the command passes: nothing is pending any more.
    main_->ExitBtnClick();
    EXPECT_EQ(messages.terminations, 1);
}

// While the player is shown neither exit nor switching user does anything: no termination and no
// login window.
TEST_F(MainWindowTest, ExitAndSwitchDoNothingWhileThePlayerShows) {
    frmLogin = new TfrmLogin();
    RecordPlayer = new TRecordPlayer();
    RecordPlayer->show();
    main_->ExitBtnClick();
    main_->ChangeUserBtnClick();
    EXPECT_EQ(messages.terminations, 0);
    EXPECT_FALSE(frmLogin->isVisible());
}

// With the list on row 3 of 4, switching user shows the login window and moves the list back to
// row 1.
TEST_F(MainWindowTest, SwitchUserShowsTheLoginAndSelectsTheFirstRow) {
    frmLogin = new TfrmLogin();
    main_->LoggedIn = true;
    main_->sgList->grid()->setRowCount(4);
    main_->sgList->grid()->setRow(3);
    main_->ChangeUserBtn->click();
    EXPECT_TRUE(frmLogin->isVisible());
    EXPECT_EQ(main_->sgList->grid()->row(), 1);
}

TEST_F(MainWindowTest, SwitchUserAnsweredNoStays) {
    frmLogin = new TfrmLogin();
    makePending(QStringLiteral("名片管理"), 0);
    messages.answer(platform::IDNO);
    main_->SwitchUser();
    EXPECT_FALSE(frmLogin->isVisible());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("分组列表已被修改，要保存吗？")});
}

// close() is refused while edits are pending and the answer is No; the second close meets no
// pending edits, is accepted and terminates.
TEST_F(MainWindowTest, ClosingAsksFirstAndNoKeepsTheWindow) {
    main_->show();
    makePending(QStringLiteral("本地录音管理"), 1);
    messages.answer(platform::IDNO);
    EXPECT_FALSE(main_->close());
    EXPECT_TRUE(main_->isVisible());
    EXPECT_EQ(messages.terminations, 0);
    EXPECT_TRUE(main_->close());
    EXPECT_EQ(messages.terminations, 1);
}

// One save-question case: the root text of the hidden tree, the depth of the selected node under
// it, and the single box text expected.
struct QuestionCase {
    const char* name;
    const char* root;
    int level;
    const char* text;
};

// Gives gtest the case name when it prints a failing parameter.
void PrintTo(const QuestionCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveQuestion : public MainWindowTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(SaveQuestion, ByRootAndLevel) {
    makePending(QString::fromUtf8(GetParam().root), GetParam().level);
    messages.answer(platform::IDNO);
    // After a No the check returns false, and exactly one box with the expected text appears.
    EXPECT_FALSE(main_->ConfirmSaveChanges());
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(GetParam().text)});
}

// Depth 0 asks about the list and any deeper node under 名片管理 (1 or 3) asks about cards; the 通话记录
// case expects one box whose text is empty.
INSTANTIATE_TEST_SUITE_P(
    Roots, SaveQuestion,
    ::testing::Values(
        QuestionCase{"Groups", "名片管理", 0, "分组列表已被修改，要保存吗？"},
        QuestionCase{"Cards", "名片管理", 1, "名片已经修改，要保存吗？"},
        QuestionCase{"NestedCards", "名片管理", 3, "名片已经修改，要保存吗？"},
        QuestionCase{"Departments", "内部通讯", 0, "部门列表已被修改，要保存吗？"},
        QuestionCase{"Staff", "内部通讯", 2, "内部名片已经修改，要保存吗？"},
        QuestionCase{"Categories", "本地资讯", 0, "资讯列表已被修改，要保存吗？"},
        QuestionCase{"LocalInformation", "本地资讯", 1, "资讯内容已经修改，要保存吗？"},
        QuestionCase{"CallRecordings", "通话录音管理", 1, "通话录音备注内容已修改,要保存吗?"},
        QuestionCase{"LocalRecordings", "本地录音管理", 0, "本地录音标题已修改,要保存吗?"},
        QuestionCase{"Other", "通话记录", 1, ""}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) {
        return std::string(info.param.name);
    });

// Pending edits with nothing selected in the hidden tree let the command through without a box.
TEST_F(MainWindowTest, NoSelectedNodeAsksNothing) {
    main_->tlbEditSave->setEnabled(true);
    EXPECT_TRUE(main_->ConfirmSaveChanges());
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(MainWindowTest, RecordViewShowsItsToolBarAndSearchBar) {
    // Shown first, because isVisible is false for every child of a hidden window.
    main_->show();
    main_->ShowRecordView();
    EXPECT_TRUE(main_->ToolBarRec->isVisible());
    EXPECT_TRUE(main_->PanelThjlSerc->isVisible());
    EXPECT_FALSE(main_->ToolBarCard->isVisible());
}

// Before any login, a file already in the shared cache is left in place by the cache cleanup.
TEST_F(MainWindowTest, CacheFilesAreLeftAloneBeforeTheFirstLogin) {
    const QString cache = dataDir() + "Temp/";
    QDir().mkpath(cache);
    writeFile(cache + "list.txt", "x");
    main_->DeleteCacheFiles();
    EXPECT_TRUE(QFileInfo::exists(cache + "list.txt"));
}

// Destruction deletes files in the cache but keeps its subfolders, frees the three globals, writes
// the user name and work folder to the global ini and the telephone name to the user's own ini,
// and shows no box.
TEST_F(MainWindowTest, DestroyingEmptiesCacheAndSavesEverything) {
    login(QStringLiteral("张三"));
    ParamL->TelephoneName = "K5300";
    writeFile(main_->CacheDir + "Grp7.tmp", "x");
    QDir().mkpath(main_->CacheDir + "kept");
    const QString cache = main_->CacheDir;
    const QString userDir = main_->UserDir;
    destroyMain();
    EXPECT_FALSE(QFileInfo::exists(cache + "Grp7.tmp"));
    EXPECT_TRUE(QFileInfo(cache + "kept").isDir());
    EXPECT_EQ(ParamL, nullptr);
    EXPECT_EQ(AppDebug, nullptr);
    EXPECT_EQ(DBApp, nullptr);
    const QString global = readAnsiFile(platform::ProgramFolder::withExtension("ini"));
    EXPECT_TRUE(global.contains(QStringLiteral("User Name=张三"))) << global.toStdString();
    EXPECT_TRUE(global.contains("WorkDir=" + userDir));
    const QString perUser = readAnsiFile(userDir + QStringLiteral("张三.ini"));
    EXPECT_TRUE(perUser.contains("Telephone Name=K5300")) << perUser.toStdString();
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// A folder in the settings file's place at exit is reported with an error caption, and the
// settings object is still freed.
TEST_F(MainWindowTest, SettingsThatCannotBeSavedAreReportedAtExit) {
    const QString ini = platform::ProgramFolder::withExtension("ini");
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkpath(ini));
    destroyMain();
    ASSERT_FALSE(messages.boxes.isEmpty());
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("打开参数文件出错!\n%1\n是文件夹，不是普通文件")
                  .arg(QDir::toNativeSeparators(ini)));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("错误！"));
    EXPECT_EQ(ParamL, nullptr);
}

}  // namespace

namespace {

// Writes a picture of the main window under the build folder, to check by eye
// that the Chinese texts render.
TEST_F(MainWindowTest, ScreenshotOfTheMainWindow) {
    login(QStringLiteral("张三"));
    // A fixed size keeps pictures from different runs comparable; processEvents lets layout and
    // painting finish before grab.
    main_->resize(1308, 723);
    main_->show();
    main_->FormActivate();
    QApplication::processEvents();
    const QPixmap shot = main_->grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), main_->size());
    const QString folderPath = QCoreApplication::applicationDirPath() + "/../screenshots";
    ASSERT_TRUE(QDir().mkpath(folderPath));
    EXPECT_TRUE(shot.save(folderPath + "/main-window.png"));
}

}  // namespace

// ------------------------------------------------------------ look and find

namespace {

// A right click on each view pops up its menu.
struct PopupCase {
    const char* view;
    const char* menu;
};

void PrintTo(const PopupCase& c, std::ostream* out) {
    *out << c.view << " -> " << c.menu;
}

class MainWindowPopups : public MainWindowTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(MainWindowPopups, RightClickPopsUpTheViewsMenu) {
    main_->show();
    auto* view = main_->findChild<QAbstractScrollArea*>(GetParam().view);
    auto* menu = main_->findChild<QMenu*>(GetParam().menu);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->isVisible());
    // The event goes to the viewport, where scroll areas receive mouse input, with the global
    // position mapped from the same local point.
    const QPoint at(5, 5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    EXPECT_TRUE(menu->isVisible());
    // Hidden again so the open menu does not outlast the test.
    menu->hide();
}

INSTANTIATE_TEST_SUITE_P(Views, MainWindowPopups,
                         // The editor's icon menu opens only on a card's avatar
                         // row, by the editor's own mouse handling.
                         ::testing::Values(PopupCase{"tvTree", "pmTree"},
                                           PopupCase{"sgList", "pmList"}),
                         [](const auto& info) { return std::string(info.param.view); });

// Controls that show no text of their own carry their name as accessible
// name, so assistive tools and end-to-end tests can find them.
TEST_F(MainWindowTest, TextlessControlsCarryTheirNameAsAccessibleName) {
    // The toolbars, status bar with its four panels, progress bar and connection button.
    const char* names[] = {"ToolBarTop",    "ToolBarRec",    "ToolBarCard",   "tlbTree",
                           "EdtToolBar",    "stbMain",       "stbMainPanel0", "stbMainPanel1",
                           "stbMainPanel2", "stbMainPanel3", "prbMain",       "UsbConnBtn"};
    for (const char* name : names) {
        const QWidget* control = main_->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->accessibleName(), QString::fromLatin1(name));
    }
}

// The connection button shows one of two images the program draws.
TEST_F(MainWindowTest, UsbConnBtnShowsTheConnectionStateAsAnImage) {
    // The icon is rendered again on each call, so every comparison sees the current image at 24 by
    // 24 pixels.
    const auto pixels = [&] { return main_->UsbConnBtn->icon().pixmap(24, 24).toImage(); };
    // The window starts on image 2, not connected; showing the connection switches to 1, and
    // switching back gives the first pixels again.
    EXPECT_EQ(main_->UsbImage(), 2);
    const QImage notConnected = pixels();
    EXPECT_FALSE(notConnected.isNull());
    main_->ShowUsbImage(true);
    EXPECT_EQ(main_->UsbImage(), 1);
    const QImage connected = pixels();
    EXPECT_FALSE(connected.isNull());
    EXPECT_NE(connected, notConnected);
    main_->ShowUsbImage(false);
    EXPECT_EQ(pixels(), notConnected);
}

}  // namespace
