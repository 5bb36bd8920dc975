/*
 * Provides a dialog for adding a user or changing an existing user's password, together with free
 * functions that decide whether a user name is acceptable. Every character that reaches the name
 * field passes through an event filter, which drops refused characters from keystrokes and
 * input-method commits and blocks pasting. Each activation of the visible dialog runs
 * FormActivate, which clears the fields and sets up add or change mode according to AddMode, and
 * disables frmLogin. On OK the name and passwords are checked, then frmLogin's AddUser or
 * ChangePassword is called, the password edits are wiped and the dialog is hidden. Hiding or
 * closing enables frmLogin again.
 */
#include "shell/UnitUserAdd.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/ParamL.h"
#include "platform/AnsiText.h"
#include "platform/Blanks.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "shell/MaskedEdit.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"

TfrmUserAdd* frmUserAdd = nullptr;

namespace {

const int kNameLimit = 20;
const int kPasswordLimit = 10;

// Membership is tested per QChar, so each entry in this string is refused one UTF-16 unit at a
// time.
QString refusedCharacters() {
    return QStringLiteral(
        "\x16\"*/:<>?\\|\u2014\u2026\u3001\u3002\u3010\u3011\uFF08\uFF09\uFF0C"
        "\uFF1B\uFFE5");
}

// Keeps the remaining characters in their order; comparing the result with the input shows whether
// any refused character was present.
QString withoutRefused(const QString& text) {
    QString kept;
    for (QChar c : text)
        if (!IsRefusedNameChar(c)) kept.append(c);
    return kept;
}

}  // namespace

bool IsRefusedNameChar(QChar c) {
    return refusedCharacters().contains(c);
}

// The checks run on the trimmed name in a fixed order and return the first message that applies;
// an empty result means the name is accepted. For example, "  .. " trims to ".." and gets the dot
// message.
QString UserNameRefusal(const QString& name) {
    const QString trimmed = platform::trimBlanks(name);
    if (trimmed.isEmpty()) return QStringLiteral("请输入用户名!");
    if (trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return QStringLiteral("用户名不能是“.”或“..”!");
    if (!IsSingleFolderName(trimmed) || withoutRefused(trimmed) != trimmed)
        return QStringLiteral("用户名不能含有\\ / : * ? \" < > |、控制字符或中文标点!");
    if (platform::IsReservedDataFolderName(trimmed))
        return QStringLiteral("“%1”是翎助自用的文件夹名，请换一个用户名!").arg(trimmed);
    if (!platform::ansiHolds(trimmed)) return QStringLiteral("用户名含有无法保存的字符，请换一个!");
    return {};
}

bool IsAcceptableUserName(const QString& name) {
    return UserNameRefusal(name).isEmpty();
}

TfrmUserAdd::TfrmUserAdd(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmUserAdd"));
    setWindowTitle(QStringLiteral("添加用户"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette sky = palette();
    sky.setColor(QPalette::Window, QColor(166, 202, 240));
    setPalette(sky);
    setAutoFillBackground(true);

    // The same limit is set again in FormActivate on each activation.
    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setAccessibleName(QStringLiteral("edtUserName"));
    edtUserName->setMaxLength(kNameLimit);
    // No cut, copy or paste by mouse, no dropped text: every character of a
    // name comes through the key filter.
    edtUserName->setContextMenuPolicy(Qt::PreventContextMenu);
    edtUserName->setAcceptDrops(false);
    // Routes every event for the name field through eventFilter and filterNameInput.
    edtUserName->installEventFilter(this);
    mePassword = shell::NewMaskedEdit(this, "mePassword", kPasswordLimit);
    mePasswordConfirm = shell::NewMaskedEdit(this, "mePasswordConfirm", 0);

    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    stbUserAdd = new QStatusBar(this);
    stbUserAdd->setObjectName(QStringLiteral("stbUserAdd"));
    stbUserAdd->setSizeGripEnabled(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("用户名："), this), 0, 0);
    fields->addWidget(edtUserName, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密  码："), this), 1, 0);
    fields->addWidget(mePassword, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("确认密码："), this), 2, 0);
    fields->addWidget(mePasswordConfirm, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(stbUserAdd);
    resize(313, 214);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(edtUserName, &QLineEdit::textChanged, this, [this] { edtUserNameChange(); });
}

// This runs on every activation while the dialog is visible, so anything typed is cleared whenever
// the dialog becomes active again.
void TfrmUserAdd::FormActivate() {
    if (frmLogin) frmLogin->setEnabled(false);
    edtUserName->clear();
    mePassword->clear();
    mePasswordConfirm->clear();
    edtUserName->setMaxLength(kNameLimit);
    mePassword->setMaxLength(kPasswordLimit);
    if (AddMode) {
        setWindowTitle(QStringLiteral("添加用户"));
        edtUserName->setEnabled(true);
        edtUserName->setFocus();
        return;
    }
    setWindowTitle(QStringLiteral("修改用户密码"));
    edtUserName->setEnabled(false);
    // In change mode the name comes from the current item of the login list; it is left empty if
    // there is no selection or no frmLogin.
    const QListWidgetItem* selected = frmLogin ? frmLogin->lbUsers->currentItem() : nullptr;
    edtUserName->setText(selected ? selected->text() : QString());
    mePassword->setFocus();
}

// Beeps, puts the reason in the status bar and selects the field's text, so the next keystroke
// replaces it.
void TfrmUserAdd::refuse(QLineEdit* field, const QString& status) {
    platform::messages().beep();
    stbUserAdd->showMessage(status);
    field->selectAll();
    field->setFocus();
}

void TfrmUserAdd::btnOKClick() {
    const QString name = edtUserName->text();
    // A name typed now must also be usable as a folder, however it got there.
    const QString refusal = AddMode                                ? UserNameRefusal(name)
                            : platform::trimBlanks(name).isEmpty() ? QStringLiteral("请输入用户名!")
                                                                   : QString();
    // In change mode the name comes from the list and only has to be non-blank.
    if (!refusal.isEmpty()) return refuse(edtUserName, refusal);
    // The foreign-folder check applies only when adding, and only when a login window exists.
    const QString foreign = AddMode && frmLogin ? frmLogin->ForeignFolderRefusal(name) : QString();
    if (!foreign.isEmpty()) return refuse(edtUserName, foreign);
    // On a mismatch the first password field is selected, so both passwords have to be retyped.
    if (mePassword->text() != mePasswordConfirm->text())
        return refuse(mePassword, QStringLiteral("密码不符，请重新输入密码!"));
    if (frmLogin) {
        // A refused user stays in the dialog with what was typed.
        if (AddMode && !frmLogin->AddUser(name, mePassword->text())) return;
        if (!AddMode) frmLogin->ChangePassword(name, mePassword->text());
    }
    // The password edits are wiped only after a successful add or change; every refusal above
    // returns before this point and leaves them as typed.
    shell::WipeMaskedEdit(mePassword);
    shell::WipeMaskedEdit(mePasswordConfirm);
    hide();
}

void TfrmUserAdd::btnCancelClick() {
    hide();
}

void TfrmUserAdd::edtUserNameChange() {
    stbUserAdd->clearMessage();
}

// A refused character becomes a null QChar, which filterNameInput then leaves out.
void TfrmUserAdd::edtUserNameKeyPress(QChar& key) {
    if (IsRefusedNameChar(key)) key = QChar();
}

// Closing and hiding both re-enable the login window, so it is restored whichever way the dialog
// goes away.
void TfrmUserAdd::FormClose() {
    if (frmLogin) frmLogin->setEnabled(true);
}

void TfrmUserAdd::FormHide() {
    if (frmLogin) frmLogin->setEnabled(true);
}

// Returns true when the event has been consumed. A key whose text is fully allowed goes on to the
// line edit unchanged. Otherwise only the allowed part is inserted: typing "a?" inserts "a".
bool TfrmUserAdd::filterNameInput(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste) ||
                (key->key() == Qt::Key_Insert && key->modifiers() & Qt::ShiftModifier))
                return true;
            QString kept;
            for (QChar c : key->text()) {
                edtUserNameKeyPress(c);
                if (!c.isNull()) kept.append(c);
            }
            // Keys without text, such as arrows or Backspace, produce an empty kept string equal
            // to their empty text and pass through.
            if (kept == key->text()) return false;
            if (!kept.isEmpty()) edtUserName->insert(kept);
            return true;
        }
        case QEvent::InputMethod: {
            auto* input = static_cast<QInputMethodEvent*>(event);
            const QString kept = withoutRefused(input->commitString());
            if (kept == input->commitString()) return false;
            // The rebuilt event keeps the preedit and attributes but carries the filtered commit.
            // It is delivered by calling event() directly, which bypasses the filter and so does
            // not recurse.
            QInputMethodEvent filtered(input->preeditString(), input->attributes());
            filtered.setCommitString(kept, input->replacementStart(), input->replacementLength());
            edtUserName->event(&filtered);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // The middle button pastes the selection on some desktops.
            return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
        default:
            return false;
    }
}

bool TfrmUserAdd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtUserName && filterNameInput(event)) return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmUserAdd::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A late activation of the hidden dialog must not take the login window
    // out of use.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        FormActivate();
}

void TfrmUserAdd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres the dialog over the main window each time it is shown.
    if (frmMain) move(frmMain->geometry().center() - rect().center());
}

void TfrmUserAdd::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

// FormClose re-enables the login window before the close is accepted.
void TfrmUserAdd::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

// Escape and other rejects go through btnCancelClick, which only hides the dialog, in place of
// QDialog's own reject.
void TfrmUserAdd::reject() {
    btnCancelClick();
}
