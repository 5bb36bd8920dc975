/*
 * Builds the fixture for the login window tests. Each test gets a temporary program folder and a
 * scripted message service. SetUp creates the main window and the user dialog, and the login
 * window is built lazily on first use. The helpers send synthetic key and mouse events straight to
 * widgets with sendEvent, so the windows react as they would to real input without running an
 * event loop. Other helpers read back what the users table and a list widget hold. TearDown
 * deletes the windows and releases the settings object only when the fixture made it.
 */
#pragma once
// The login window over a temporary program folder, with the main window and
// the user dialog it works with, the message service scripted, and helpers
// that drive the windows by keys and clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <memory>

#include "core/ParamL.h"
#include "database/Dbmanage.h"
#include "platform/ProgramFolder.h"
#include "shell/UnitLogin.h"
#include "shell/UnitMain.h"
#include "shell/UnitUserAdd.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

// The warning the login window shows for a wrong or empty password, compared against the text of
// the scripted boxes.
inline const QString kWrongPassword = QStringLiteral("密码错误，请重新输入密码！");

// Sends a press and then its release synchronously, so key handlers and key filters have run when
// this returns; text is what the widget would insert.
inline void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers,
                  const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
}

// Types each character as one key press, the way a keyboard delivers it.
inline void typeInto(QLineEdit* field, const QString& text) {
    // Key_unknown with the character as its text makes the line edit insert it, so input filters
    // and length limits apply character by character.
    for (QChar c : text) press(field, Qt::Key_unknown, Qt::NoModifier, QString(c));
}

inline void clickItem(QListWidget* list, const QString& text, QEvent::Type type) {
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    // Exactly one row must match; a failed assertion returns from this helper only and reports the
    // text that was looked for.
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    const QPoint at = list->visualItemRect(items.first()).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &up);
    // A double click follows press and release with a double-click event and a second release, the
    // order real input produces, so both click and double-click handlers fire.
    if (type == QEvent::MouseButtonDblClick) {
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &twice);
        QApplication::sendEvent(list->viewport(), &up);
    }
}

// Processing pending events after activation lets handlers that run on activation, such as the
// dialog emptying its fields, finish before the test goes on.
inline void showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
}

// Reads the users table straight from the database file, not through the window; the tests read it
// as three entries per user, with the name at offset 1 and the stored password at offset 2.
inline QStringList storedUsers() {
    TDBUser db(platform::ProgramFolder::filePath(platform::kUsersDbName));
    QStringList users;
    db.GetUsers(users);
    return users;
}

inline QStringList listed(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names.append(list->item(i)->text());
    return names;
}

class LoginTest : public ::testing::Test {
protected:
    // The main window comes first; a settings object is made only if none exists after that, and
    // the user dialog is built once one does.
    void SetUp() override {
        frmMain = new TfrmMain;
        if (!ParamL) {
            ownParam = std::make_unique<TParamL>();
            ParamL = ownParam.get();
        }
        frmUserAdd = new TfrmUserAdd;
    }
    // Deletes the windows in reverse order of creation, then clears the global pointer before
    // freeing a settings object the fixture owns, so no later test sees a dangling one.
    void TearDown() override {
        delete frmLogin;
        frmLogin = nullptr;
        delete frmUserAdd;
        frmUserAdd = nullptr;
        delete frmMain;
        frmMain = nullptr;
        if (ownParam) {
            ParamL = nullptr;
            ownParam.reset();
        }
    }

    // Built on first use, so a test can store users or write settings beforehand and the window
    // starts from them.
    TfrmLogin* login() {
        if (!frmLogin) frmLogin = new TfrmLogin;
        return frmLogin;
    }
    QString userFolder(const QString& name) const { return ParamL->DataDir + name; }

    // A row written straight into the users table, as an older version left
    // it, with the folder that adding a user makes.
    void addStoredUser(const QString& name, const QByteArray& stored) {
        // The users database is copied from its template only when it is absent; AddUser returning
        // -1 means the row was not written. The folder uses the trimmed name and is made only when
        // the data folder reports no problem.
        if (!QFileInfo::exists(folder.file(platform::kUsersDbName)))
            folder.copyTemplate(platform::kUsersDbName);
        TDBUser db(platform::ProgramFolder::filePath(platform::kUsersDbName));
        ASSERT_NE(db.AddUser(name, stored.constData()), -1);
        if (ParamL && ParamL->DataDirProblem.isEmpty()) QDir().mkpath(userFolder(name.trimmed()));
    }

    // Through the window: "新建用户", type name and password twice, OK.
    void createUser(const QString& name, const QString& password) {
        login()->btnCreateUser->click();
        showActive(frmUserAdd);
        ASSERT_TRUE(frmUserAdd->isVisible());
        typeInto(frmUserAdd->edtUserName, name);
        typeInto(frmUserAdd->mePassword, password);
        typeInto(frmUserAdd->mePasswordConfirm, password);
        frmUserAdd->btnOK->click();
    }

    void enter(const QString& name, const QString& password) {
        clickItem(login()->lbUsers, name, QEvent::MouseButtonPress);
        typeInto(login()->mePassword, password);
        login()->btnEnter->click();
    }

    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    // Set only when SetUp had to create the settings object; TearDown checks it to decide whether
    // to clear the global pointer.
    std::unique_ptr<TParamL> ownParam;
};
