#include "shell/UnitLogin.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppException.h"
#include "core/ParamL.h"
#include "database/DatabaseCheck.h"
#include "database/Dbmanage.h"
#include "database/Pinyin.h"
#include "database/TemplateCheck.h"
#include "platform/AnsiText.h"
#include "platform/Blanks.h"
#include "platform/Deleter.h"
#include "platform/DiskSpace.h"
#include "platform/MessageService.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeSave.h"
#include "platform/WorkJournal.h"
#include "shell/MaskedEdit.h"
#include "shell/UnitMain.h"
#include "shell/UnitUserAdd.h"
#include "shell/UserPassword.h"

TfrmLogin* frmLogin = nullptr;

namespace {

QPushButton* newButton(QWidget* owner, const char* name, const QString& text) {
    auto* button = new QPushButton(text, owner);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

const QString kAddFailed = QStringLiteral("创建用户失败!");

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString templatePath() {
    return platform::ProgramFolder::filePath(platform::kTemplateDbName);
}

// Why no database can be made from the template, naming it; empty when one can.
QString templateRefusal(const QString& defect = TemplateDefect(templatePath())) {
    if (defect.isEmpty()) return {};
    return QStringLiteral("数据库模板“%1”%2").arg(shownPath(templatePath()), defect);
}

// The users database, made from a sound template when it is missing; made
// answers whether it was made now.
QString usersDatabasePath(bool& made) {
    const QString path = platform::ProgramFolder::filePath(platform::kUsersDbName);
    made = false;
    if (!platform::NameTaken(path)) made = MakeDatabaseFromTemplate(templatePath(), path).made();
    return path;
}

// What adding a user made on the disk: taken back unless the add is kept,
// so that a failed add leaves nothing behind.
class MadeForNewUser {
public:
    MadeForNewUser() = default;
    MadeForNewUser(const MadeForNewUser&) = delete;
    MadeForNewUser& operator=(const MadeForNewUser&) = delete;
    ~MadeForNewUser() {
        if (kept_) return;
        for (const QString& file : files_) QFile::remove(file);
        if (!folder_.isEmpty()) QDir().rmdir(folder_);
    }
    void file(const QString& path) { files_.prepend(path); }
    void folder(const QString& path) { folder_ = path; }
    void keep() { kept_ = true; }

private:
    QStringList files_;
    QString folder_;
    bool kept_ = false;
};

// The database of the user named, in the user's folder.
QString databaseIn(const QString& folder, const QString& name) {
    return platform::JoinPath(folder, MakeUserDbFileName(platform::toAnsi(name)));
}

// A user's own folder, as the program leaves it: it holds the database for
// that name, which a session of that user ended in.
bool heldByItsUser(const QString& folder, const QString& name) {
    const QString database = databaseIn(folder, name);
    return QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink() &&
           QFileInfo(database).isFile() && !QFileInfo(database).isSymLink() &&
           platform::SessionEndNoted(database);
}

// Makes what a new user needs in its folder: the folder, the settings file
// and the database, each where it is missing (a folder taken back keeps its
// own). Answers why it could not, empty when all is there.
QString makeUserFiles(const QString& folder, const QString& name, MadeForNewUser& made) {
    const QString database = databaseIn(folder, name);
    const bool ownDatabase = platform::NameTaken(database);
    if (!ownDatabase) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (platform::RoomFor(parent, QFileInfo(templatePath()).size() + platform::kEngineMargin) ==
            platform::Room::Short)
            return platform::NoRoomText(parent);
    }
    if (!platform::NameTaken(folder)) {
        // The default data folder is made when it is first needed.
        if (!QDir().mkpath(folder)) {
            const QString parent = QFileInfo(folder).absolutePath();
            const QString fault = platform::FaultText(platform::FaultOfFolder(parent), parent);
            return fault.isEmpty() ? QStringLiteral("不能建立文件夹：%1").arg(shownPath(folder))
                                   : fault;
        }
        made.folder(folder);
    }
    const QString settings = platform::JoinPath(folder, name + QStringLiteral(".ini"));
    if (!platform::NameTaken(settings)) {
        if (!platform::ProfileFile::createIfMissing(settings))
            return platform::WriteFailureText(settings, 0, {});
        made.file(settings);
    }
    if (!ownDatabase) {
        const MadeFromTemplate copy = MakeDatabaseFromTemplate(templatePath(), database);
        if (!copy.templateDefect.isEmpty()) return templateRefusal(copy.templateDefect);
        if (!copy.made())
            return copy.noRoom ? platform::NoRoomText(folder)
                               : platform::WriteFailureText(
                                     database, QFileInfo(templatePath()).size(), copy.writeError);
        made.file(database);
    }
    return {};
}

// What the check found beside the state: the rollback journal or WAL read
// together with the file, the temporary folder that could not take the copy
// to judge them in, and how the file differs from the template; each line
// ends the text.
QString findingsText(const DatabaseFindings& found) {
    QString text;
    if (!found.replayFile.isEmpty())
        text += QStringLiteral("连同它旁边未写完的日志文件：\n%1\n")
                    .arg(QDir::toNativeSeparators(found.replayFile));
    if (!found.scratchFolder.isEmpty())
        text += QStringLiteral("临时文件夹不能容纳检查所需的副本（空间不足或只读）：\n%1\n")
                    .arg(QDir::toNativeSeparators(found.scratchFolder));
    for (const QString& line : found.differences) text += line + QLatin1Char('\n');
    return text;
}

// How the check's state is told: "用户数据库已损坏" and the like.
QString stateText(DatabaseFileState state, const QString& unlike) {
    switch (state) {
        case DatabaseFileState::Damaged:
            return QStringLiteral("已损坏");
        case DatabaseFileState::Unlike:
            return unlike;
        case DatabaseFileState::Unjudged:
            return QStringLiteral("无法检查");
        default:
            return {};
    }
}

// The user's folder shows a session: the recording folder a login makes, or
// the note a session's end leaves beside the database. Adding a user makes
// the folder, so a listed user whose folder is gone had one that went.
bool loggedInBefore(const QString& databasePath) {
    const QFileInfo folder(QFileInfo(databasePath).absolutePath());
    if (!folder.exists()) return true;
    return QFileInfo::exists(platform::JoinPath(folder.filePath(), platform::kRecordFolderName)) ||
           platform::SessionEndNoted(databasePath);
}

}  // namespace

TfrmLogin::TfrmLogin(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("翎助登录"));
    buildControls();

    UsersDir =
        ParamL ? ParamL->DataDir
               : platform::FolderPath(platform::ProgramFolder::filePath(platform::kDataFolderName));
    QDir::setCurrent(platform::ProgramFolder::path());
    // A missing users database is made with the first user added, from a
    // template checked then: nothing before the login paints checks it.
    const QString usersDb = platform::ProgramFolder::filePath(platform::kUsersDbName);
    const bool usersDbMissing = !platform::NameTaken(usersDb);
    // A damaged users table is read as far as it can be, never written.
    DatabaseFindings found;
    const DatabaseFileState state = CheckDatabaseFile(usersDb, &found);
    if (state != DatabaseFileState::Sound && state != DatabaseFileState::Missing)
        UsersDbDamage = QStringLiteral(
                            "用户数据库%1：\n%2\n%3翎助不会改动%4。"
                            "请用它的备份替换它，或把它改名留存后重新启动翎助"
                            "（将建立新的用户数据库）。")
                            .arg(stateText(state, QStringLiteral("与数据库模板不符")),
                                 QDir::toNativeSeparators(usersDb), findingsText(found),
                                 found.replayFile.isEmpty() ? QStringLiteral("此文件")
                                                            : QStringLiteral("这两个文件"));
    // Read as it lies: a journal beside it is not replayed into it.
    UserDb = std::make_unique<TDBUser>(
        usersDb, UsersDbDamage.isEmpty() ? TDBManage::OpenAs::Work : TDBManage::OpenAs::ReadAsItIs);
    LoadUsers();
    // The last user's own folder, with an ended session, shows that users
    // were kept before.
    const QString lastUser = ParamL ? ParamL->GetUserName() : QString();
    if (usersDbMissing && !UsersDir.isEmpty() && IsSingleFolderName(lastUser) &&
        heldByItsUser(platform::JoinPath(UsersDir, lastUser), lastUser))
        warn(QStringLiteral("用户数据库“%1”不见了，以前的用户都不再列出，"
                            "新建用户时将建立新的用户数据库。\n"
                            "用原来的用户名新建用户，即可重新使用其文件夹中的数据。")
                 .arg(shownPath(usersDb)));
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::buildControls() {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette sky = palette();
    sky.setColor(QPalette::Window, QColor(166, 202, 240));
    setPalette(sky);
    setAutoFillBackground(true);

    lblWelcom = new QLabel(QStringLiteral("欢迎使用启衡录音翎助"), this);
    lblWelcom->setObjectName(QStringLiteral("lblWelcom"));
    QFont calligraphic(QStringLiteral("楷体"));
    calligraphic.setPixelSize(19);
    lblWelcom->setFont(calligraphic);
    lblWelcom->setStyleSheet(QStringLiteral("color: blue;"));
    lblWelcom->setAlignment(Qt::AlignCenter);

    lbUsers = new QListWidget(this);
    lbUsers->setObjectName(QStringLiteral("lbUsers"));
    lbUsers->setAccessibleName(QStringLiteral("lbUsers"));
    lbUsers->setSortingEnabled(true);
    QPalette yellow = lbUsers->palette();
    yellow.setColor(QPalette::Base, QColor(255, 255, 225));
    lbUsers->setPalette(yellow);
    mePassword = shell::NewMaskedEdit(this, "mePassword", 0);

    btnEnter = newButton(this, "btnEnter", QStringLiteral("登录(&L)"));
    btnEnter->setDefault(true);
    btnEnter->setEnabled(false);
    btnCancel = newButton(this, "btnCancel", QStringLiteral("取消(&C)"));
    btnCreateUser = newButton(this, "btnCreateUser", QStringLiteral("新建用户(&N)"));
    btnModify = newButton(this, "btnModify", QStringLiteral("修改密码(&M)"));
    btnModify->setEnabled(false);
    btnDelete = newButton(this, "btnDelete", QStringLiteral("删除用户(&D)"));
    btnDelete->setEnabled(false);

    auto* fields = new QVBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("选择用户："), this));
    fields->addWidget(lbUsers);
    fields->addWidget(new QLabel(QStringLiteral("用户密码："), this));
    fields->addWidget(mePassword);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnEnter, btnCancel, btnCreateUser, btnModify, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(fields, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblWelcom);
    layout->addLayout(body);
    resize(370, 273);

    connect(btnEnter, &QPushButton::clicked, this, [this] { btnEnterClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnCreateUser, &QPushButton::clicked, this, [this] { btnCreateUserClick(); });
    connect(btnModify, &QPushButton::clicked, this, [this] { btnModifyClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(lbUsers, &QListWidget::itemDoubleClicked, this, [this] { lbUsersDblClick(); });
}

// ------------------------------------------------------------------ users

void TfrmLogin::LoadUsers() {
    Users.clear();
    lbUsers->clear();
    UserDb->GetUsers(Users);
    for (qsizetype i = 1; i < Users.size(); i += 3)
        if (!Users[i].isEmpty()) lbUsers->addItem(Users[i]);
    const QString last = ParamL ? ParamL->GetUserName() : QString();
    const QList<QListWidgetItem*> found = lbUsers->findItems(last, Qt::MatchExactly);
    if (!last.isEmpty() && !found.isEmpty())
        lbUsers->setCurrentItem(found.first());
    else if (lbUsers->count() > 0)
        lbUsers->setCurrentRow(0);
}

qsizetype TfrmLogin::userEntry(const QString& name) const {
    for (qsizetype i = 1; i < Users.size(); i += 3)
        if (Users[i] == name) return i;
    return -1;
}

QString TfrmLogin::selectedName() const {
    const QListWidgetItem* item = lbUsers->currentItem();
    return item ? item->text() : QString();
}

bool TfrmLogin::CheckPassword() {
    const qsizetype at = userEntry(selectedName());
    const QString stored = at < 0 ? QString() : Users[at + 1];
    QString typed = mePassword->text();
    const bool ok = shell::PasswordMatches(
        typed, stored, platform::toAnsi(platform::ProgramFolder::programFile()));
    // A reversible entry of an older version is replaced as soon as the
    // password has been shown to fit it.
    if (ok && !stored.isEmpty() && !shell::IsHashedPassword(stored))
        ChangePassword(Users[at], typed);
    shell::WipePassword(typed);
    shell::WipeMaskedEdit(mePassword);
    return ok;
}

QString TfrmLogin::ForeignFolderRefusal(const QString& name) const {
    const QString trimmed = platform::trimBlanks(name);
    for (qsizetype i = 1; i < Users.size(); i += 3)
        if (platform::trimBlanks(Users[i]) == trimmed) return {};
    // Without a usable data folder the add is refused for that reason.
    if (UsersDir.isEmpty()) return {};
    const QString path = platform::JoinPath(UsersDir, trimmed);
    const QFileInfo folder(path);
    if (!platform::NameTaken(path) || heldByItsUser(path, trimmed)) return {};
    // An empty folder is what an add that failed after making it left.
    const bool empty =
        folder.isDir() && !folder.isSymLink() &&
        QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (empty) return {};
    return QStringLiteral("文件夹“%1”已存在且不是翎助建立的，请换一个用户名!")
        .arg(QDir::toNativeSeparators(path));
}

bool TfrmLogin::AddUser(const QString& name, const QString& password) {
    if (refusedForDataFolder() || refusedForUsersDb(kAddFailed)) return false;
    const auto refuse = [this](const QString& why) {
        warn(why.isEmpty() ? kAddFailed : kAddFailed + QLatin1Char('\n') + why);
        return false;
    };
    // The name names a folder: check it here too, whoever called.
    const QString trimmed = platform::trimBlanks(name);
    if (!IsAcceptableUserName(trimmed)) return refuse({});
    for (qsizetype i = 1; i < Users.size(); i += 3)
        if (platform::trimBlanks(Users[i]) == trimmed) {
            warn(QStringLiteral("用户名已存在!"));
            return false;
        }
    // Deleting the user would delete what the folder holds.
    if (!ForeignFolderRefusal(trimmed).isEmpty()) return refuse({});
    bool usersDbMade = false;
    if (!UserDb->IsOpen()) {
        const QString usersDb = usersDatabasePath(usersDbMade);
        if (usersDbMade) UserDb = std::make_unique<TDBUser>(usersDb);
    }
    const QString unwritable = usersDbUnwritable();
    if (!unwritable.isEmpty()) return refuse(unwritable);
    // Whole or nothing: folder, settings and database, then the row.
    MadeForNewUser made;
    const QString unmade = makeUserFiles(platform::JoinPath(UsersDir, trimmed), trimmed, made);
    if (!unmade.isEmpty()) return refuse(unmade);
    const QString stored = shell::HashPassword(password);
    const int id = UserDb->AddUser(trimmed, stored.toLatin1().constData());
    if (id == -1) {
        const QString fault = UserDb->WriteFaultText();
        return refuse(QStringLiteral("不能写入用户数据库“%1”%2")
                          .arg(shownPath(platform::ProgramFolder::filePath(platform::kUsersDbName)),
                               fault.isEmpty() ? QString() : QStringLiteral("：\n") + fault));
    }
    made.keep();
    lbUsers->addItem(trimmed);
    Users << QString::number(id) << trimmed << stored;
    if (lbUsers->count() > 0) {
        enableUserButtons(true);
        if (!lbUsers->currentItem()) lbUsers->setCurrentRow(0);
    }
    return true;
}

QString TfrmLogin::usersDbUnwritable() const {
    const QString path = platform::ProgramFolder::filePath(platform::kUsersDbName);
    const QString folder = platform::ProgramFolder::path();
    if (!UserDb->IsOpen()) {
        if (platform::NameTaken(path))
            return QStringLiteral("用户数据库“%1”打不开").arg(shownPath(path));
        const QString refusal = templateRefusal();
        const QString fault = platform::FaultText(platform::FaultOfFolder(folder), folder);
        return QStringLiteral("用户数据库“%1”不存在，也不能建立：\n%2")
            .arg(shownPath(path), !refusal.isEmpty() ? refusal
                                  : !fault.isEmpty() ? fault
                                                     : QStringLiteral("无法写入文件夹"));
    }
    // The database engine writes its journal beside the file.
    if (DatabaseFileReadOnly(path))
        return QStringLiteral("用户数据库不能写入：\n") + platform::ReadOnlyFileText(path);
    if (platform::FaultOfFolder(folder) == platform::WriteFault::ReadOnly)
        return QStringLiteral("用户数据库“%1”不能写入：\n%2")
            .arg(shownPath(path), platform::FaultText(platform::WriteFault::ReadOnly, folder));
    return {};
}

void TfrmLogin::ChangePassword(const QString& name, const QString& password) {
    const qsizetype at = userEntry(name);
    if (at < 0 || !UsersDbDamage.isEmpty()) return;
    const QString stored = shell::HashPassword(password);
    if (UserDb->UpdateUser(Users[at - 1], Users[at], stored.toLatin1().constData()) != -1)
        Users[at + 1] = stored;
}

void TfrmLogin::DeleteDirectoryTree(const QString& path) {
    // A link is removed itself, here and below; what it points at is not the user's.
    const QFileInfo folder(path);
    if (folder.isSymLink() || folder.isDir()) platform::RemoveTree(path);
}

// --------------------------------------------------------------- commands

bool TfrmLogin::loggedIn() const {
    return frmMain && frmMain->LoggedIn;
}

void TfrmLogin::warn(const QString& text, const QString& caption) {
    platform::MessageBox(text, caption, platform::MB_OK | platform::MB_ICONWARNING);
}

bool TfrmLogin::refusedForDataFolder() {
    if (!ParamL || ParamL->DataDirProblem.isEmpty()) return false;
    warn(ParamL->DataDirProblem);
    return true;
}

bool TfrmLogin::refusedForUsersDb(const QString& failed) {
    if (UsersDbDamage.isEmpty()) return false;
    warn(failed + QLatin1Char('\n') + UsersDbDamage);
    return true;
}

bool TfrmLogin::userDatabaseUsable(const QString& name) {
    if (!ParamL) return true;
    const QString path = TfrmMain::UserDatabaseFileOf(name);
    DatabaseFindings found;
    const DatabaseFileState state = CheckDatabaseFile(path, &found);
    const QString shown = QDir::toNativeSeparators(path);
    if (state == DatabaseFileState::Missing) {
        if (loggedInBefore(path) && !askForNewDatabase(name, shown, found.replayFile)) return false;
        return orphanReplayFilesSetAside(path);
    }
    if (state == DatabaseFileState::Sound) {
        if (DatabaseFileReadOnly(path))
            warn(QStringLiteral("用户“%1”的数据库文件只读，不能写入：\n%2\n"
                                "翎助可以显示其中的数据，但不能保存任何改动。")
                     .arg(name, shown));
        return true;
    }
    platform::messages().beep();
    const bool withReplayFile = !found.replayFile.isEmpty();
    const QString question =
        QStringLiteral(
            "用户“%1”的数据库%2，不能使用：\n%3\n%4\n"
            "翎助不会改动%5。可以：\n"
            "1. 把此文件改名留存，建立新的数据库后登录，再用“从备份导入数据”"
            "和“从备份导入”从备份中恢复录音记录和名片；\n"
            "2. 不登录，用此文件的备份替换它后再登录。\n%6\n"
            "要把此文件改名留存并建立新的数据库吗？")
            .arg(name, stateText(state, QStringLiteral("与翎助的数据库模板不符")), shown,
                 findingsText(found),
                 withReplayFile ? QStringLiteral("这两个文件") : QStringLiteral("此文件"),
                 found.scratchFolder.isEmpty()
                     ? QString()
                     : QStringLiteral("3. 不登录，腾出临时文件夹的空间后再登录。\n"));
    if (platform::MessageBox(question, QStringLiteral("警告"),
                             platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
        return false;
    QString replayAside, stranded;
    const QString aside = SetDamagedFileAside(path, &replayAside, &stranded);
    if (!stranded.isEmpty()) {
        warn(QStringLiteral("不能把损坏的数据库的日志文件改名：\n%1\n数据库已改名为：\n%2\n"
                            "但不能改回原名。请关闭使用它的程序，把它改回原名后再登录！")
                 .arg(QDir::toNativeSeparators(found.replayFile),
                      QDir::toNativeSeparators(stranded)));
        return false;
    }
    if (aside.isEmpty()) {
        warn(QStringLiteral("不能把损坏的数据库改名：\n%1\n请关闭使用它的程序后再试！").arg(shown));
        return false;
    }
    QString told =
        QStringLiteral("损坏的数据库已改名为：\n%1").arg(QDir::toNativeSeparators(aside));
    if (!replayAside.isEmpty())
        told += QStringLiteral("\n它的日志文件已改名为：\n%1")
                    .arg(QDir::toNativeSeparators(replayAside));
    platform::MessageBox(told, QStringLiteral("提示"),
                         platform::MB_OK | platform::MB_ICONINFORMATION);
    return true;
}

// A user who has worked before finds no database: the file was lost or the
// data folder is another. Nothing is removed whatever the answer.
bool TfrmLogin::askForNewDatabase(const QString& name, const QString& shown,
                                  const QString& replayFile) {
    platform::messages().beep();
    const QString left =
        replayFile.isEmpty()
            ? QString()
            : QStringLiteral(
                  "它旁边留有未写完的日志文件：\n%1\n建立新的数据库前，翎助会把它改名留存。\n")
                  .arg(QDir::toNativeSeparators(replayFile));
    const QString question = QStringLiteral(
                                 "用户“%1”以前登录过，但找不到其数据库：\n%2\n%3\n"
                                 "翎助不会删除任何录音。可以：\n"
                                 "1. 建立新的数据库后登录，再用“从备份导入数据”"
                                 "和“从备份导入”从备份中恢复录音记录和名片；\n"
                                 "2. 不登录，把数据库文件放回原处（或改正设置文件中的DataDir）"
                                 "后再登录。\n\n"
                                 "要建立新的数据库吗？")
                                 .arg(name, shown, left);
    return platform::MessageBox(question, QStringLiteral("警告"),
                                platform::MB_YESNO | platform::MB_ICONWARNING) == platform::IDYES;
}

// The engine would replay a rollback journal or WAL left beside a database
// that is gone into the new one made there: it goes aside first, and is named.
bool TfrmLogin::orphanReplayFilesSetAside(const QString& path) {
    QStringList aside;
    if (!SetOrphanReplayFilesAside(path, &aside)) {
        warn(
            QStringLiteral("不能把数据库旁边未写完的日志文件改名：\n%1\n请关闭使用它的程序后再试！")
                .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (aside.isEmpty()) return true;
    QString told = QStringLiteral("数据库旁边未写完的日志文件已改名为：");
    for (const QString& file : aside) told += QLatin1Char('\n') + QDir::toNativeSeparators(file);
    platform::MessageBox(told, QStringLiteral("提示"),
                         platform::MB_OK | platform::MB_ICONINFORMATION);
    return true;
}

void TfrmLogin::refusePassword(const QString& text) {
    platform::messages().beep();
    warn(text);
    mePassword->clear();
    mePassword->setFocus();
}

void TfrmLogin::enableUserButtons(bool on) {
    btnEnter->setEnabled(on);
    btnDelete->setEnabled(on);
    btnModify->setEnabled(on);
}

void TfrmLogin::btnEnterClick() {
    if (!lbUsers->currentItem() || refusedForDataFolder()) return;
    if (!CheckPassword()) return refusePassword(QStringLiteral("密码错误，请重新输入密码！"));
    lbUsers->setFocus();
    const QString name = platform::trimBlanks(selectedName());
    // An entry that cannot be a folder name would lead the workspace elsewhere;
    // one named like the cache folder would have its files emptied at login.
    if (!IsSingleFolderName(name) || platform::IsReservedDataFolderName(name))
        return platform::messages().beep();
    if (!userDatabaseUsable(name)) return;
    // A database to be made for the user comes only from a sound template.
    if (ParamL && !platform::NameTaken(TfrmMain::UserDatabaseFileOf(name))) {
        const QString refusal = templateRefusal();
        if (!refusal.isEmpty()) return warn(QStringLiteral("不能为用户建立数据库！\n") + refusal);
    }
    try {
        if (ParamL) ParamL->SetUserName(name);
    } catch (AppException& e) {
        e.Show();
        return;
    }
    if (frmMain) frmMain->LoggedIn = true;
    hide();
    if (!frmMain) return;
    frmMain->OpenUserWorkspace();
    frmMain->DeleteCacheFiles();
    frmMain->show();
    frmMain->ShowRecordView();
}

void TfrmLogin::lbUsersDblClick() {
    const QListWidgetItem* item = lbUsers->currentItem();
    if (item && !platform::trimBlanks(item->text()).isEmpty()) btnEnterClick();
}

void TfrmLogin::btnCancelClick() {
    if (!loggedIn())
        platform::messages().terminateApplication();
    else
        hide();
}

void TfrmLogin::btnCreateUserClick() {
    if (!frmUserAdd) return;
    frmUserAdd->AddMode = true;
    frmUserAdd->show();
    frmUserAdd->activateWindow();
}

void TfrmLogin::btnModifyClick() {
    if (!lbUsers->currentItem() || refusedForUsersDb(QStringLiteral("修改密码失败！"))) return;
    if (!CheckPassword()) return refusePassword(QStringLiteral("密码输入错误！"));
    if (!frmUserAdd) return;
    frmUserAdd->AddMode = false;
    frmUserAdd->show();
    frmUserAdd->activateWindow();
}

void TfrmLogin::btnDeleteClick() {
    QListWidgetItem* item = lbUsers->currentItem();
    if (!item || refusedForDataFolder() || refusedForUsersDb(QStringLiteral("删除失败！"))) return;
    const QString name = item->text();
    const QString current = ParamL ? ParamL->GetUserName() : QString();
    if (!current.isEmpty() && platform::trimBlanks(name) == current)
        return warn(QStringLiteral("不能删除当前正在登录的用户！\n请切换到其他用户再试！"),
                    QStringLiteral("警告！"));
    // A row named like a folder the program keeps (from an older or a
    // crafted users database) is refused as the login refuses it: deleting
    // the user would delete that folder.
    if (platform::IsReservedDataFolderName(platform::trimBlanks(name))) {
        platform::messages().beep();
        return warn(
            QStringLiteral("删除失败！\n“%1”是翎助自己使用的文件夹：%2\n"
                           "它不是用户的文件夹，翎助不删除它，也不删除此用户。")
                .arg(name, shownPath(platform::JoinPath(UsersDir, platform::trimBlanks(name)))));
    }
    if (!CheckPassword()) return refusePassword(QStringLiteral("密码错误，请重新输入密码！"));
    platform::messages().beep();
    const QString question = QStringLiteral("删除用户：“") + name +
                             QStringLiteral(
                                 "”！\n此操作会删除用户的全部名片记录及对电话的备份，"
                                 "且不可恢复！\n确定要删除此用户吗？");
    if (platform::MessageBox(question, QStringLiteral("警告！"), platform::MB_YESNO) !=
        platform::IDYES) {
        mePassword->clear();
        return;
    }
    // Only a folder directly inside the data folder, named after the user, goes.
    if (IsSingleFolderName(name)) {
        const QString folder = platform::JoinPath(UsersDir, name);
        DeleteDirectoryTree(folder);
        if (platform::NameTaken(folder))
            return warn(QStringLiteral("不能删除用户，请重启翎助再试！"));
    }
    const int row = lbUsers->row(item);
    delete lbUsers->takeItem(row);
    lbUsers->setCurrentRow(qMin(row, lbUsers->count() - 1));
    mePassword->clear();

    const qsizetype at = userEntry(name);
    if (at >= 0) {
        if (UserDb->DeleteUser(Users[at - 1]) == -1) return warn(QStringLiteral("删除失败！"));
        Users.remove(at - 1, 3);
    }
    if (lbUsers->count() == 0) enableUserButtons(false);
}

// ----------------------------------------------------------------- events

void TfrmLogin::FormShow() {
    if (frmMain) frmMain->setEnabled(false);
    btnEnter->setText(loggedIn() ? QStringLiteral("切换到(&S)") : QStringLiteral("登录(&L)"));
    // Usable at once, whether or not the window manager activates the window.
    updateUserButtons();
}

void TfrmLogin::FormActivate() {
    if (frmMain) frmMain->setEnabled(false);
    mePassword->clear();
    updateUserButtons();
}

void TfrmLogin::updateUserButtons() {
    if (lbUsers->count() > 0) enableUserButtons(lbUsers->currentItem() != nullptr);
}

void TfrmLogin::FormHide() {
    if (frmMain) frmMain->setEnabled(true);
}

void TfrmLogin::FormClose() {
    if (!loggedIn())
        platform::messages().terminateApplication();
    else if (frmMain)
        frmMain->setEnabled(true);
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (frmMain) move(frmMain->geometry().center() - rect().center());
    FormShow();
}

void TfrmLogin::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

void TfrmLogin::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // An activation can still arrive once the window has hidden after a
    // login; it must not take the main window out of use again.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        FormActivate();
}

void TfrmLogin::closeEvent(QCloseEvent* event) {
    FormClose();
    // Before the first login the window stays until the program ends.
    if (loggedIn())
        event->accept();
    else
        event->ignore();
}

void TfrmLogin::reject() {
    btnCancelClick();
}
