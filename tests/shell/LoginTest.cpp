/*
 * Drives the login window and its user dialog through the fixture, adding, entering, switching,
 * modifying and deleting users by keys and clicks. Each test checks the widgets, the scripted
 * boxes, beeps and terminations, the users table and the folders on disk. Separate tests cover old
 * stored password forms and a data folder named without a trailing slash. Reserved and malformed
 * user names and folders the program did not make also get their own tests, one of them
 * parameterized. The dialog tests open it in add mode in SetUp and check its limits and filters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <memory>

#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "platform/AnsiText.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "shell/LoginFixture.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"
#include "shell/UnitUserAdd.h"
#include "shell/UserPassword.h"
#include "support/FileBytes.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

TEST_F(LoginTest, EmptyUsersTableLeavesOnlyNewUserAndCancel) {
    showActive(login());
    // Made with the first user added, from a template checked then.
    EXPECT_FALSE(QFileInfo::exists(folder.file("userdb")));
    // With no users nothing is selected, so only creating a user is possible, and the main window
    // stays disabled behind the login.
    EXPECT_EQ(login()->lbUsers->count(), 0);
    EXPECT_TRUE(login()->Users.isEmpty());
    EXPECT_FALSE(login()->btnEnter->isEnabled());
    EXPECT_FALSE(login()->btnModify->isEnabled());
    EXPECT_FALSE(login()->btnDelete->isEnabled());
    EXPECT_TRUE(login()->btnCreateUser->isEnabled());
    EXPECT_FALSE(frmMain->isEnabled());
    // Before any login the enter button reads as log in; after one it offers to switch, as a later
    // test shows.
    EXPECT_EQ(login()->btnEnter->text(), QStringLiteral("登录(&L)"));
}

// Under a window manager that activates no new window: the main window's first
// showing brings the login up, with its buttons usable at once.
TEST_F(LoginTest, LoginComesUpWithTheMainWindowWithoutAnyActivation) {
    // Stored before the login window exists, so its first load lists lee and selects it.
    addStoredUser("lee", "");
    ASSERT_FALSE(login()->isVisible());
    // No event processing: no activation reaches either window.
    frmMain->show();
    // Showing the main window made the login visible synchronously, with the stored user already
    // selected and its buttons enabled.
    EXPECT_TRUE(login()->isVisible());
    EXPECT_FALSE(frmMain->isEnabled());
    EXPECT_EQ(login()->lbUsers->currentItem()->text(), "lee");
    EXPECT_TRUE(login()->btnEnter->isEnabled());
    EXPECT_TRUE(login()->btnModify->isEnabled());
    EXPECT_TRUE(login()->btnDelete->isEnabled());
}

TEST_F(LoginTest, CancelBeforeTheFirstLoginEndsTheProgram) {
    showActive(login());
    // The scripted service only counts terminations, so both Cancel and closing the window each
    // request one while the window stays visible.
    login()->btnCancel->click();
    EXPECT_EQ(messages.terminations, 1);
    login()->close();
    EXPECT_EQ(messages.terminations, 2);
    EXPECT_TRUE(login()->isVisible());
}

TEST_F(LoginTest, AddThenLogInWithWrongEmptyAndRightPassword) {
    showActive(login());
    createUser("alice", "pw1");
    EXPECT_FALSE(frmUserAdd->isVisible());
    EXPECT_TRUE(login()->isEnabled());
    EXPECT_EQ(listed(login()->lbUsers), QStringList{"alice"});
    // Adding made the user's data folder and one three-entry group in the table, name at index 1
    // and an argon2id hash at index 2, which the window's Users list mirrors.
    EXPECT_TRUE(QFileInfo(userFolder("alice")).isDir());
    const QStringList users = storedUsers();
    ASSERT_EQ(users.size(), 3);
    EXPECT_EQ(users[1], "alice");
    EXPECT_TRUE(users[2].startsWith("$argon2id$"));
    EXPECT_EQ(login()->Users, users);
    EXPECT_TRUE(login()->btnEnter->isEnabled());

    // A wrong password and an empty one are handled alike: a warning box, a beep, the field
    // cleared and no login.
    for (const QString& wrong : {QStringLiteral("pw2"), QString()}) {
        enter("alice", wrong);
        ASSERT_FALSE(messages.boxes.isEmpty());
        EXPECT_EQ(messages.boxes.last().text, kWrongPassword);
        EXPECT_EQ(messages.boxes.last().caption, QStringLiteral("警告"));
        EXPECT_TRUE(login()->mePassword->text().isEmpty());
        EXPECT_TRUE(login()->isVisible());
        EXPECT_FALSE(frmMain->LoggedIn);
    }
    EXPECT_EQ(messages.beeps, 2);

    // The right password adds no box, hides the login window and enables the main window under
    // alice.
    enter("alice", "pw1");
    EXPECT_EQ(messages.boxes.size(), 2);
    EXPECT_FALSE(login()->isVisible());
    EXPECT_TRUE(frmMain->LoggedIn);
    EXPECT_TRUE(frmMain->isEnabled());
    EXPECT_EQ(ParamL->GetUserName(), "alice");

    // Switching: the window offers "切换到" and Cancel keeps the user.
    showActive(login());
    // Shown again after a login, the window offers to switch; Cancel then only hides it and does
    // not end the program.
    EXPECT_EQ(login()->btnEnter->text(), QStringLiteral("切换到(&S)"));
    login()->btnCancel->click();
    EXPECT_FALSE(login()->isVisible());
    EXPECT_EQ(messages.terminations, 0);
    EXPECT_EQ(ParamL->GetUserName(), "alice");
}

TEST_F(LoginTest, UserWithoutPasswordLogsInByDoubleClick) {
    showActive(login());
    createUser("bob", "");
    // An empty password is stored as an empty entry rather than a hash, and a double click on the
    // user logs in without any typing or box.
    EXPECT_TRUE(login()->Users[2].isEmpty());
    clickItem(login()->lbUsers, "bob", QEvent::MouseButtonDblClick);
    EXPECT_TRUE(frmMain->LoggedIn);
    EXPECT_EQ(ParamL->GetUserName(), "bob");
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(LoginTest, PreviousUserIsPreselectedElseTheFirst) {
    // Preselection follows the remembered user name; when that names no listed user, the first
    // row, here alice, is selected.
    login()->AddUser("carol", "");
    login()->AddUser("alice", "");
    ParamL->UserName = "carol";
    login()->LoadUsers();
    EXPECT_EQ(login()->lbUsers->currentItem()->text(), "carol");
    ParamL->UserName = "gone";
    login()->LoadUsers();
    EXPECT_EQ(login()->lbUsers->currentItem()->text(), "alice");
}

TEST_F(LoginTest, OldScrambledEntryVerifiesWhileTheProgramPathIsUnchanged) {
    // Written by an older version: each GBK byte XOR the complement of the
    // program path's byte at the same place.
    const QByteArray typed = platform::toAnsi(QStringLiteral("旧密"));
    // The key is the program file's path in the ANSI code page, read at the same byte index as
    // each password byte.
    const QByteArray key = platform::toAnsi(platform::ProgramFolder::programFile());
    QByteArray scramble;
    for (int i = 0; i < typed.size(); ++i) scramble.append(char(typed[i] ^ ~key[i]));
    // The entry is stored through a C string, so a NUL byte would cut it short; this assertion
    // makes sure the whole scramble is written.
    ASSERT_FALSE(scramble.contains('\0'));
    addStoredUser("dave", scramble);
    showActive(login());
    ASSERT_EQ(login()->Users.size(), 3);
    // Loading keeps the old entry as read, one character per byte; it is not turned into a hash
    // until a login.
    EXPECT_EQ(login()->Users[2].toLatin1(), scramble);

    // Only a prefix of the password is typed, so the check fails with the usual warning.
    enter("dave", QStringLiteral("旧"));
    EXPECT_EQ(messages.texts(), QStringList{kWrongPassword});

    // Run from another path, the same entry no longer verifies.
    platform::ProgramFolder::setForTesting("/opt/moved");
    enter("dave", QStringLiteral("旧密"));
    EXPECT_EQ(messages.boxes.size(), 2);
    platform::ProgramFolder::setForTesting(folder.path());

    // With the path restored the same input matches, logs in and adds no box.
    enter("dave", QStringLiteral("旧密"));
    EXPECT_EQ(messages.boxes.size(), 2);
    EXPECT_TRUE(frmMain->LoggedIn);
    EXPECT_EQ(ParamL->GetUserName(), "dave");
}

// No reversible entry survives a login: the old form is replaced at once.
TEST_F(LoginTest, ALoginWithAnOldEntryReplacesItWithAHash) {
    const QByteArray key = platform::toAnsi(platform::ProgramFolder::programFile());
    // shell::OldScramble builds the same old form that the previous test assembles by hand.
    addStoredUser("dave", shell::OldScramble("old", key));
    showActive(login());
    enter("dave", "old");
    ASSERT_TRUE(frmMain->LoggedIn);
    // After the login, the window's entry and the stored one are the same hash, and that hash
    // verifies the old password.
    EXPECT_TRUE(shell::IsHashedPassword(login()->Users[2]));
    EXPECT_EQ(storedUsers().value(2), login()->Users[2]);
    EXPECT_TRUE(shell::PasswordMatches("old", storedUsers().value(2), {}));
}

TEST_F(LoginTest, TheTypedPasswordIsWipedFromTheFieldAfterTheCheck) {
    showActive(login());
    createUser("erin", "secret");
    clickItem(login()->lbUsers, "erin", QEvent::MouseButtonPress);
    typeInto(login()->mePassword, "wrong");
    // Read before the check. The expectation below holds only if the check overwrites the buffer
    // this copy still shares, leaving one NUL per typed character: five for "wrong", six for
    // "secret".
    const QString wrongTyped = login()->mePassword->text();
    login()->btnEnter->click();
    EXPECT_EQ(wrongTyped, QString(5, QChar(0)));
    typeInto(login()->mePassword, "secret");
    const QString typed = login()->mePassword->text();
    login()->btnEnter->click();
    EXPECT_TRUE(frmMain->LoggedIn);
    EXPECT_EQ(typed, QString(6, QChar(0)));
    // After a successful login the field is left empty as well.
    EXPECT_TRUE(login()->mePassword->text().isEmpty());
}

TEST_F(LoginTest, ChangePasswordWritesANewHash) {
    showActive(login());
    createUser("erin", "old");
    // Kept to show that the change writes a different hash.
    const QString before = login()->Users[2];

    clickItem(login()->lbUsers, "erin", QEvent::MouseButtonPress);
    typeInto(login()->mePassword, "bad");
    // Modify first checks the typed password against the stored one; a wrong one raises a box and
    // the dialog stays closed.
    login()->btnModify->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("密码输入错误！")});
    EXPECT_FALSE(frmUserAdd->isVisible());

    typeInto(login()->mePassword, "old");
    // With the right password the dialog opens in modify mode, with the name filled in and locked.
    login()->btnModify->click();
    showActive(frmUserAdd);
    ASSERT_TRUE(frmUserAdd->isVisible());
    EXPECT_EQ(frmUserAdd->windowTitle(), QStringLiteral("修改用户密码"));
    EXPECT_EQ(frmUserAdd->edtUserName->text(), "erin");
    EXPECT_FALSE(frmUserAdd->edtUserName->isEnabled());
    typeInto(frmUserAdd->mePassword, "new");
    typeInto(frmUserAdd->mePasswordConfirm, "new");
    frmUserAdd->btnOK->click();
    EXPECT_FALSE(frmUserAdd->isVisible());

    // Still one user, now with a new argon2id hash, and the window's list updated to match.
    const QStringList users = storedUsers();
    ASSERT_EQ(users.size(), 3);
    EXPECT_TRUE(users[2].startsWith("$argon2id$"));
    EXPECT_NE(users[2], before);
    EXPECT_EQ(login()->Users[2], users[2]);

    // Afterwards the old password is refused and only the new one logs in.
    enter("erin", "old");
    EXPECT_EQ(messages.texts().last(), kWrongPassword);
    enter("erin", "new");
    EXPECT_TRUE(frmMain->LoggedIn);
}

TEST_F(LoginTest, DeleteRefusesTheCurrentUserAndRemovesAnother) {
    showActive(login());
    createUser("frank", "");
    createUser("gina", "pw");
    // A subfolder gives the delete a nested tree to remove.
    ASSERT_TRUE(QDir().mkpath(userFolder("gina") + "/record"));
    enter("frank", "");
    ASSERT_TRUE(frmMain->LoggedIn);
    showActive(login());

    // The logged-in user cannot be deleted: one warning box, and both users stay listed.
    clickItem(login()->lbUsers, "frank", QEvent::MouseButtonPress);
    login()->btnDelete->click();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("不能删除当前正在登录的用户！\n请切换到其他用户再试！"));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("警告！"));
    EXPECT_EQ(listed(login()->lbUsers), (QStringList{"frank", "gina"}));

    clickItem(login()->lbUsers, "gina", QEvent::MouseButtonPress);
    typeInto(login()->mePassword, "pw");
    login()->btnDelete->click();  // answered No
    // The delete asks for confirmation with Yes and No; after a No, gina's folder is still there.
    EXPECT_EQ(messages.boxes.last().buttons(), platform::MB_YESNO);
    EXPECT_TRUE(QFileInfo(userFolder("gina")).isDir());

    // The field was emptied by the previous attempt, so the password is typed again before a Yes
    // is scripted.
    typeInto(login()->mePassword, "pw");
    messages.answer(platform::IDYES);
    login()->btnDelete->click();
    EXPECT_EQ(messages.boxes.last().text,
              QStringLiteral("删除用户：“gina”！\n此操作会删除用户的全部名片记录及对电话的备份，"
                             "且不可恢复！\n确定要删除此用户吗？"));
    EXPECT_EQ(messages.boxes.last().caption, QStringLiteral("警告！"));
    // A confirmed delete removes gina's folder tree and table row, keeps frank's folder and
    // selects the remaining user.
    EXPECT_FALSE(QFileInfo::exists(userFolder("gina")));
    EXPECT_TRUE(QFileInfo(userFolder("frank")).isDir());
    EXPECT_EQ(listed(login()->lbUsers), QStringList{"frank"});
    EXPECT_EQ(login()->lbUsers->currentItem()->text(), "frank");
    const QStringList users = storedUsers();
    ASSERT_EQ(users.size(), 3);
    EXPECT_EQ(users[1], "frank");
    EXPECT_EQ(login()->Users, users);
}

TEST_F(LoginTest, DeleteRemovesOnlyTheUsersOwnFolder) {
    // A link in place of the user's folder: the link goes, its target stays.
    const QString outside = folder.file("outside");
    ASSERT_TRUE(QDir().mkpath(outside + "/keep"));
    login()->AddUser("hank", "");
    // The folder AddUser made is replaced by a symbolic link to a folder outside the data folder's
    // users.
    ASSERT_TRUE(QDir(userFolder("hank")).removeRecursively());
    ASSERT_TRUE(QFile::link(outside, userFolder("hank")));
    showActive(login());
    clickItem(login()->lbUsers, "hank", QEvent::MouseButtonPress);
    messages.answer(platform::IDYES);
    login()->btnDelete->click();
    // The link is gone, the target's contents remain, and with no users left the delete button is
    // disabled.
    EXPECT_FALSE(QFileInfo(userFolder("hank")).isSymLink());
    EXPECT_TRUE(QFileInfo(outside + "/keep").isDir());
    EXPECT_EQ(login()->lbUsers->count(), 0);
    EXPECT_FALSE(login()->btnDelete->isEnabled());
}

// The settings name the data folder without a trailing "/": every file of a
// user still lies in one folder inside it, and a delete removes only that.
class DataDirWithoutSlash : public LoginTest {
protected:
    // The settings file is written before the base SetUp builds the windows, so the data folder
    // setting is in place when they start.
    void SetUp() override {
        QFile ini(platform::ProgramFolder::withExtension("ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The value is written in the ANSI code page with CRLF line ends and no trailing
        // separator.
        ini.write("[Directory]\r\nDataDir=" + platform::toAnsi(dataDir()) + "\r\n");
        ini.close();
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        // A neighbour whose name starts like the data folder's.
        ASSERT_TRUE(QDir().mkpath(dataDir() + "bob/keep"));
        LoginTest::SetUp();
    }
    QString dataDir() const { return folder.file("data"); }
    // Logs in as a passwordless user through the login window, which switches when someone is
    // already logged in.
    void switchTo(const QString& name) {
        showActive(login());
        enter(name, "");
    }
};

TEST_F(DataDirWithoutSlash, AUsersFilesLieInOneFolderAndOnlyItIsDeleted) {
    // The separator is inserted, giving data/bob/; the neighbour databob/ must never be taken for
    // it.
    const QString bob = dataDir() + "/bob/";
    login()->AddUser("bob", "");
    login()->AddUser("amy", "");
    switchTo("bob");
    ASSERT_TRUE(frmMain->LoggedIn);
    // The user folder, the user's settings file and the user database all lie under that one
    // folder.
    EXPECT_EQ(frmMain->UserDir, bob);
    EXPECT_EQ(ParamL->UserFilePath(), bob + "bob.ini");
    EXPECT_TRUE(frmMain->UserDbFile.startsWith(bob)) << frmMain->UserDbFile.toStdString();
    EXPECT_TRUE(QFileInfo::exists(frmMain->UserDbFile));
    switchTo("amy");
    // Switching saved bob's settings file in bob's folder.
    EXPECT_TRUE(QFileInfo::exists(bob + "bob.ini"));
    // Deleting bob removes exactly that folder; the neighbour databob/keep and amy's folder
    // survive.
    clickItem(login()->lbUsers, "bob", QEvent::MouseButtonPress);
    messages.answer(platform::IDYES);
    login()->btnDelete->click();
    EXPECT_FALSE(QFileInfo::exists(bob));
    EXPECT_TRUE(QFileInfo(dataDir() + "bob/keep").isDir());
    EXPECT_TRUE(QFileInfo(dataDir() + "/amy").isDir());
}

// One user-name case: the text put straight into the name field, the name expected in the table
// when accepted, and the status text when refused.
struct NameCase {
    const char* label;
    QString typed;
    QString stored;   // empty: refused
    QString refusal;  // the status line's text when refused
};

// Lets gtest print a failing case as its label instead of raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

const QString kNoName = QStringLiteral("请输入用户名!");
const QString kDots = QStringLiteral("用户名不能是“.”或“..”!");
const QString kBadChar = QStringLiteral("用户名不能含有\\ / : * ? \" < > |、控制字符或中文标点!");
const QString kNotGbk = QStringLiteral("用户名含有无法保存的字符，请换一个!");
// The refusal for a name matching the cache folder quotes the trimmed name with its case kept: "
// temp " gives "temp".
QString reservedName(const QString& name) {
    return QStringLiteral("“%1”是翎助自用的文件夹名，请换一个用户名!").arg(name);
}

class UserNameChecks : public LoginTest, public ::testing::WithParamInterface<NameCase> {};

// The name reaches the window without the key filter (pasted, or set by a
// tool): the dialog refuses it with its reason, and so does the login window.
TEST_P(UserNameChecks, WholeNameCheckedByDialogAndLogin) {
    const NameCase& c = GetParam();
    // A user added first, so a refusal can be checked against a table and a data folder that hold
    // only dup.
    login()->AddUser("dup", "");
    messages.boxes.clear();
    login()->btnCreateUser->click();
    showActive(frmUserAdd);
    // setText skips the key filter, so only the check on OK can refuse the name.
    frmUserAdd->edtUserName->setText(c.typed);
    frmUserAdd->btnOK->click();
    if (c.stored.isEmpty()) {
        EXPECT_TRUE(frmUserAdd->isVisible());
        EXPECT_EQ(frmUserAdd->stbUserAdd->currentMessage(), c.refusal);
        // The login window's own AddUser gets the same name and must refuse it too, with a failure
        // box and nothing added to the table or the data folder.
        login()->AddUser(c.typed, "");
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("创建用户失败!")});
        EXPECT_EQ(storedUsers().size(), 3);
        EXPECT_EQ(QDir(ParamL->DataDir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{"dup"});
    } else {
        EXPECT_FALSE(frmUserAdd->isVisible());
        EXPECT_TRUE(messages.boxes.isEmpty());
        // Accepted, the trimmed name is the second user's, at offset 1 of the second three-entry
        // group, that is index 4, and its folder exists.
        EXPECT_EQ(storedUsers().value(4), c.stored);
        EXPECT_TRUE(QFileInfo(userFolder(c.stored)).isDir());
    }
}

// The labels become the test names. Dots, blanks, separators, control characters, full-width
// punctuation, names outside GBK and any casing of the cache folder name are refused. Surrounding
// blanks are trimmed, and an ASCII comma or a longer name starting with temp is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserNameChecks,
    ::testing::Values(NameCase{"Dot", ".", "", kDots}, NameCase{"DotDot", "..", "", kDots},
                      NameCase{"Blank", "   ", "", kNoName}, NameCase{"Slash", "a/b", "", kBadChar},
                      NameCase{"Backslash", "a\\b", "", kBadChar},
                      NameCase{"Colon", "a:b", "", kBadChar},
                      NameCase{"FullWidthComma", QStringLiteral("甲，乙"), "", kBadChar},
                      NameCase{"ControlCharacter", "a\tb", "", kBadChar},
                      NameCase{"NotInGbk", QStringLiteral("a\U0001F600"), "", kNotGbk},
                      // The shared cache folder: its files are emptied at every login.
                      NameCase{"CacheFolder", "Temp", "", reservedName("Temp")},
                      NameCase{"CacheFolderUpperCase", "TEMP", "", reservedName("TEMP")},
                      NameCase{"CacheFolderLowerCaseInBlanks", " temp ", "", reservedName("temp")},
                      NameCase{"BlanksAroundAreTrimmed", "  ivy ", "ivy", ""},
                      NameCase{"LongerThanTheCacheFolder", "temporary", "temporary", ""},
                      NameCase{"ChineseAndAsciiComma", QStringLiteral("王,五"),
                               QStringLiteral("王,五"), ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A user of that name stored by an older version is not logged in: the
// workspace would be the cache folder.
TEST_F(LoginTest, StoredUserNamedLikeTheCacheFolderIsNotLoggedIn) {
    // Mixed case still matches the cache folder name, so entering is refused with a beep and no
    // user folder is set.
    addStoredUser("tEmP", "");
    showActive(login());
    enter("tEmP", "");
    EXPECT_FALSE(frmMain->LoggedIn);
    EXPECT_TRUE(frmMain->UserDir.isEmpty());
    EXPECT_EQ(messages.beeps, 1);
}

// A folder under the data folder that the program did not make is never
// taken over by a new user (deleting the user would delete its files); an
// empty one, as a failed add leaves it, is.
TEST_F(LoginTest, ANewUserDoesNotTakeOverAFolderTheProgramDidNotMake) {
    // Each case puts something at the new user's folder path before the add, and says whether the
    // add must be refused.
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> make;
        bool refused;
    };
    const Case cases[] = {
        {"docs",
         [](const QString& f) {
             ASSERT_TRUE(QDir().mkpath(f + "/manual"));
             ASSERT_TRUE(writeFileBytes(f + "/readme.txt", "theirs"));
         },
         true},
        {"hidden",
         [](const QString& f) {
             ASSERT_TRUE(QDir().mkpath(f));
             ASSERT_TRUE(writeFileBytes(f + "/.keep", ""));
         },
         true},
        {"plainfile", [](const QString& f) { ASSERT_TRUE(writeFileBytes(f, "a file")); }, true},
        {"emptyfolder", [](const QString& f) { ASSERT_TRUE(QDir().mkpath(f)); }, false},
    };
    showActive(login());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString path = userFolder(name);
        // The data folder may not exist before the first user is added, so it is made before the
        // case fills the path.
        ASSERT_TRUE(QDir().mkpath(ParamL->DataDir));
        c.make(path);
        messages.boxes.clear();
        createUser(name, "");
        const bool listed = !login()->lbUsers->findItems(name, Qt::MatchExactly).isEmpty();
        EXPECT_EQ(listed, !c.refused);
        EXPECT_EQ(frmUserAdd->isVisible(), c.refused);
        // A refusal names the path with native separators in the status line, not in a box; Cancel
        // closes the dialog so the next case starts from the login window.
        if (c.refused) {
            EXPECT_EQ(frmUserAdd->stbUserAdd->currentMessage(),
                      QStringLiteral("文件夹“%1”已存在且不是翎助建立的，请换一个用户名!")
                          .arg(QDir::toNativeSeparators(path)));
            frmUserAdd->btnCancel->click();
        }
        EXPECT_TRUE(messages.boxes.isEmpty());
    }
    // The refused add left the folder's files untouched.
    EXPECT_EQ(readFileBytes(userFolder("docs") + "/readme.txt"), "theirs");
}

TEST_F(LoginTest, DuplicateAfterTrimmingIsRefused) {
    showActive(login());
    createUser("jack", "");
    // After trimming, this name equals jack, so it is refused with a box.
    createUser(" jack  ", "");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("用户名已存在!")});
    // Refused, the dialog stays with what was typed.
    EXPECT_TRUE(frmUserAdd->isVisible());
    EXPECT_EQ(frmUserAdd->edtUserName->text(), " jack  ");
    EXPECT_EQ(storedUsers().size(), 3);
}

TEST_F(LoginTest, LoggedInUserIsTrimmedForSettingsAndWorkspace) {
    // An entry stored with blanks by an older version.
    addStoredUser(" kim ", "");
    showActive(login());
    // The entry is chosen by its stored text with the blanks, and the logged-in name comes out
    // trimmed.
    enter(" kim ", "");
    EXPECT_EQ(ParamL->GetUserName(), "kim");
}

// ------------------------------------------------------------ user dialog

class UserDialogTest : public LoginTest {
protected:
    // Every dialog test starts with the dialog opened in add mode from the login window and
    // activated.
    void SetUp() override {
        LoginTest::SetUp();
        login()->btnCreateUser->click();
        showActive(frmUserAdd);
    }
};

TEST_F(UserDialogTest, AddModeLooksAndDisablesTheLoginWindow) {
    EXPECT_EQ(frmUserAdd->windowTitle(), QStringLiteral("添加用户"));
    EXPECT_TRUE(frmUserAdd->edtUserName->isEnabled());
    // In add mode the dialog disables the login window until it is cancelled, and it masks
    // passwords with #.
    EXPECT_FALSE(login()->isEnabled());
    EXPECT_EQ(frmUserAdd->mePassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(frmUserAdd->mePassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter),
              '#');
    frmUserAdd->btnCancel->click();
    EXPECT_FALSE(frmUserAdd->isVisible());
    EXPECT_TRUE(login()->isEnabled());
}

TEST_F(UserDialogTest, KeyFilterDropsRefusedCharacters) {
    // The ASCII comma and semicolon pass, while the colon, slash, backslash, bar, full-width comma
    // and full-width semicolon are dropped as they are typed.
    typeInto(frmUserAdd->edtUserName, QStringLiteral("a:b，c,d；e;f/g\\h|i"));
    EXPECT_EQ(frmUserAdd->edtUserName->text(), QStringLiteral("abc,de;fghi"));
}

TEST_F(UserDialogTest, PasteShortcutPastesNothingAndNoContextMenu) {
    QApplication::clipboard()->setText("pasted");
    ASSERT_EQ(QApplication::clipboard()->text(), "pasted");
    typeInto(frmUserAdd->edtUserName, "x");
    // Ctrl+V, carrying its control character, and Shift+Insert both paste nothing, and the context
    // menu is turned off.
    press(frmUserAdd->edtUserName, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    press(frmUserAdd->edtUserName, Qt::Key_Insert, Qt::ShiftModifier, {});
    EXPECT_EQ(frmUserAdd->edtUserName->text(), "x");
    EXPECT_EQ(frmUserAdd->edtUserName->contextMenuPolicy(), Qt::PreventContextMenu);
}

TEST_F(UserDialogTest, NameAndPasswordLimits) {
    // Of 25 typed characters 20 stay in the name; of 11 typed digits 10 stay in the password.
    typeInto(frmUserAdd->edtUserName, QString(25, 'n'));
    EXPECT_EQ(frmUserAdd->edtUserName->text().size(), 20);
    typeInto(frmUserAdd->mePassword, "12345678901");
    EXPECT_EQ(frmUserAdd->mePassword->text(), "1234567890");
    typeInto(frmUserAdd->mePasswordConfirm, "12345678901");
    // OK with differing passwords keeps the dialog open, shows the mismatch in the status line
    // with a beep, and selects the password for retyping.
    frmUserAdd->btnOK->click();
    EXPECT_TRUE(frmUserAdd->isVisible());
    EXPECT_EQ(frmUserAdd->stbUserAdd->currentMessage(),
              QStringLiteral("密码不符，请重新输入密码!"));
    EXPECT_EQ(messages.beeps, 1);
    EXPECT_EQ(frmUserAdd->mePassword->selectedText(), "1234567890");
    // Changing the name clears the status text.
    press(frmUserAdd->edtUserName, Qt::Key_Backspace, Qt::NoModifier, {});
    EXPECT_TRUE(frmUserAdd->stbUserAdd->currentMessage().isEmpty());
}

TEST_F(UserDialogTest, BlankNameRefusedInTheStatusBar) {
    // A name of blanks trims to nothing and is refused in the status bar, not in a box, with
    // nothing stored.
    typeInto(frmUserAdd->edtUserName, "   ");
    frmUserAdd->btnOK->click();
    EXPECT_TRUE(frmUserAdd->isVisible());
    EXPECT_EQ(frmUserAdd->stbUserAdd->currentMessage(), QStringLiteral("请输入用户名!"));
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_TRUE(storedUsers().isEmpty());
}

TEST_F(UserDialogTest, FieldsEmptiedAtEveryActivation) {
    typeInto(frmUserAdd->edtUserName, "left");
    typeInto(frmUserAdd->mePassword, "over");
    // Hidden without OK or Cancel; the next activation still clears what was typed.
    frmUserAdd->hide();
    login()->btnCreateUser->click();
    showActive(frmUserAdd);
    EXPECT_TRUE(frmUserAdd->edtUserName->text().isEmpty());
    EXPECT_TRUE(frmUserAdd->mePassword->text().isEmpty());
}

}  // namespace
