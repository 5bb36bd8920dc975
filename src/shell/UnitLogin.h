#pragma once
// The login window: lists the users, logs one in at start-up, switches users
// later, and adds users, deletes them and changes their passwords. Until the
// first login of a run it can only be left by ending the program.
#include <QDialog>
#include <QStringList>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDBUser;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* owner = nullptr);
    ~TfrmLogin() override;

    void LoadUsers();
    // Compares the typed password with the stored one of the selected user.
    bool CheckPassword();
    // Called by the user dialog.
    // False when refused, with the reason told.
    bool AddUser(const QString& name, const QString& password);
    void ChangePassword(const QString& name, const QString& password);
    // Deletes a folder with everything in it; the caller checks it is gone.
    static void DeleteDirectoryTree(const QString& path);

    void btnEnterClick();
    void lbUsersDblClick();
    void btnCancelClick();
    void btnCreateUserClick();
    void btnModifyClick();
    void btnDeleteClick();
    void FormShow();
    void FormActivate();
    void FormHide();
    void FormClose();

    QLabel* lblWelcom = nullptr;
    QListWidget* lbUsers = nullptr;
    QLineEdit* mePassword = nullptr;
    QPushButton* btnEnter = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnCreateUser = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;

    // Why a new user of that name cannot have its folder: one of that name
    // exists that the program did not make (not empty, or no plain folder),
    // and deleting the user would delete what is there. Empty when it can,
    // and for a listed user, whose name is refused as such.
    QString ForeignFolderRefusal(const QString& name) const;

    // Why the users database cannot be written, as the messages of refused
    // adds, deletes and password changes tell it; empty when it can.
    QString UsersDbDamage;

    // The data folder when the window was made; a user's folder is this
    // followed by the user's name.
    QString UsersDir;
    // Three entries per user in the users table's order: id, name, stored password.
    QStringList Users;
    std::unique_ptr<TDBUser> UserDb;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildControls();
    // Index of the user's name entry in Users, or -1.
    qsizetype userEntry(const QString& name) const;
    QString selectedName() const;
    void refusePassword(const QString& text);
    void warn(const QString& text, const QString& caption = QStringLiteral("警告"));
    void enableUserButtons(bool on);
    // Enabled when a user is selected; unchanged while the list is empty.
    void updateUserButtons();
    bool loggedIn() const;
    // Why no user can be added to the users database as it lies (missing
    // and not made, read-only, in a folder that takes no writes); empty
    // when one can.
    QString usersDbUnwritable() const;
    // The settings name a data folder that cannot hold users: said, and true.
    bool refusedForDataFolder();
    // Refuses a change of the users table while its file is damaged: the
    // first line of the message says what failed, the rest why. True when
    // refused.
    bool refusedForUsersDb(const QString& failed);
    // The selected user's database passes its check, or the user chose to
    // set the damaged file aside and start anew; false leaves the login.
    bool userDatabaseUsable(const QString& name);
    // The question for a user who logged in before and has no database,
    // naming the rollback journal or WAL left beside its name, if any: true
    // when the user chose to start a new one.
    bool askForNewDatabase(const QString& name, const QString& shown, const QString& replayFile);
    // Sets aside, and names, what is left beside a database that is gone;
    // false (told) when it cannot, and no new database may be made there.
    bool orphanReplayFilesSetAside(const QString& path);
};

extern TfrmLogin* frmLogin;
