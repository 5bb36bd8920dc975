#pragma once
// The add-user and change-password dialog of the login window. It checks the
// input and keeps characters out of the name that cannot stand in a folder
// name; the login window does the work.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QStatusBar;

// Characters the name field refuses: the ASCII ones a folder name cannot
// hold, Ctrl+V, and the full-width punctuation that Chinese input produces.
bool IsRefusedNameChar(QChar c);
// A name that can be a user: not blank, one folder name inside the data
// folder and not one the program keeps there for itself, none of the refused
// characters, and unchanged by the ANSI code page (the users table stores it
// in GBK). Blanks around it do not count.
bool IsAcceptableUserName(const QString& name);
// Why a name cannot be a user, as the dialog's status line says it; empty
// when it can.
QString UserNameRefusal(const QString& name);

class TfrmUserAdd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserAdd(QWidget* owner = nullptr);

    // true: add a user; false: change the selected user's password.
    bool AddMode = true;

    QLineEdit* edtUserName = nullptr;
    QLineEdit* mePassword = nullptr;
    QLineEdit* mePasswordConfirm = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QStatusBar* stbUserAdd = nullptr;

    void FormActivate();
    void btnOKClick();
    void btnCancelClick();
    void edtUserNameChange();
    // A refused character becomes no character.
    void edtUserNameKeyPress(QChar& key);
    void FormClose();
    void FormHide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void refuse(QLineEdit* field, const QString& status);
    bool filterNameInput(QEvent* event);
};

extern TfrmUserAdd* frmUserAdd;
