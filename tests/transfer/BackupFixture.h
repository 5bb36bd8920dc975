#pragma once
// A main window logged in on a temporary program folder, with scripted
// message boxes and file dialogs, for the backup and restore commands.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <memory>
#include <ostream>

#include "core/ParamL.h"
#include "shell/LoginFixture.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

// Texts in failure messages as text rather than as bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Lets events run until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 15000);

// A restore given a file that holds no whole backup; an empty path is a
// dialog the user cancelled.
struct BadBackupFile {
    const char* name;
    std::function<QString(const QString& folder)> makeFile;
    bool reported;  // the failure is shown
};
inline void PrintTo(const BadBackupFile& bad, std::ostream* out) {
    *out << bad.name;
}
// A file of these bytes in the folder; answers its path.
inline QString fileWithBytes(const QString& folder, const QString& name, const QByteArray& bytes) {
    EXPECT_TRUE(writeFileBytes(folder + '/' + name, bytes));
    return folder + '/' + name;
}
// A copy of the template changed by the statements; answers its path.
inline QString templateChangedBy(const QString& folder, const QString& name, const QString& sql) {
    const QString file = folder + '/' + name;
    EXPECT_TRUE(QFile::copy(templateDatabasePath(), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    sqliteExec(file, sql);
    return file;
}

// Every file below a folder with its bytes, as "relative path=bytes".
inline QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << QDir(folder).relativeFilePath(path) + '=' +
                     QString::fromLatin1(readFileBytes(path));
    }
    files.sort();
    return files;
}

// A record backup in dir as an earlier run left it: a "record.bin" whose
// voice messages name the recordings, and those files below "record";
// answers the bytes of its "record.bin".
inline QByteArray earlierBackup(const QString& dir, const QMap<QString, QByteArray>& recordings) {
    EXPECT_TRUE(QDir().mkpath(dir + "/record"));
    QString sql = QStringLiteral(
        "INSERT INTO CallRecord VALUES (900, 0, 1, '旧', '900', "
        "'2020-01-01 10:00:00', 30, 0, 0);");
    int id = 900;
    for (auto it = recordings.begin(); it != recordings.end(); ++it) {
        sql += QStringLiteral("INSERT INTO LeaveWord VALUES (%1, '%2', '旧', '2020-01-01', 1, 0);")
                   .arg(++id)
                   .arg(it.key());
        EXPECT_TRUE(QDir().mkpath(QFileInfo(dir + "/record/" + it.key()).absolutePath()));
        EXPECT_TRUE(writeFileBytes(dir + "/record/" + it.key(), it.value()));
    }
    templateChangedBy(dir, "record.bin", sql);
    return readFileBytes(dir + "/record.bin");
}

inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

class BackupFixture : public ::testing::Test {
protected:
    void SetUp() override { logIn(QString()); }
    void TearDown() override {
        if (main_) {
            EXPECT_TRUE(pumpUntil([this] { return main_->RestoreCopiesRunning == 0; }));
        }
        main_.reset();
        frmMain = nullptr;
        delete RecordPlayer;
        RecordPlayer = nullptr;
    }
    // Logs in as a user whose data folder is dataDir (empty: the default).
    void logIn(const QString& dataDir, const QString& user = QStringLiteral("张三")) {
        main_ = std::make_unique<TfrmMain>();
        frmMain = main_.get();
        if (!dataDir.isEmpty()) ParamL->DataDir = dataDir;
        ParamL->SetUserName(user);
        main_->OpenUserWorkspace();
        ASSERT_TRUE(QFileInfo::exists(main_->UserDbFile));
    }

    // The next run: a new main window, and the user logs in through the login
    // window, picked in the list, then 登录.
    void logInThroughWindow(const QString& user = QStringLiteral("张三")) {
        main_.reset();
        main_ = std::make_unique<TfrmMain>();
        frmMain = main_.get();
        const QString usersFile = platform::ProgramFolder::filePath(platform::kUsersDbName);
        if (!QFileInfo::exists(usersFile)) folder.copyTemplate(platform::kUsersDbName);
        TDBUser users(usersFile);
        QStringList known;
        users.GetUsers(known);
        if (!known.contains(user)) {
            ASSERT_NE(users.AddUser(user, ""), -1);
        }
        // The windows name the program as the settings do; the next test's
        // folders are named after the program as it started.
        const QString name = QCoreApplication::applicationName();
        const auto keepName = qScopeGuard([&name] { QCoreApplication::setApplicationName(name); });
        TfrmLogin login;
        showActive(&login);
        clickItem(login.lbUsers, user, QEvent::MouseButtonPress);
        login.btnEnter->click();
        QCoreApplication::processEvents();
        ASSERT_FALSE(login.isVisible());
        ASSERT_EQ(ParamL->GetUserName(), user);
        ASSERT_TRUE(DBApp);
    }

    void seed(const QString& sql) const { sqliteExec(main_->UserDbFile, sql); }
    void putRecording(const QString& relative, const QByteArray& bytes) const {
        const QString path = main_->RecordDir + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(writeFileBytes(path, bytes));
    }
    // Calls 1..count in one transaction: the statements of perCall for each
    // (%1 the call's number), and the file "r/<number>.spx" of those bytes.
    void seedCallsWithRecordings(int count, const QString& perCall,
                                 const std::function<QByteArray(int)>& bytes) const {
        QString sql = QStringLiteral("BEGIN;");
        for (int i = 1; i <= count; ++i) {
            sql += perCall.arg(i);
            putRecording(QStringLiteral("r/%1.spx").arg(i), bytes(i));
        }
        seed(sql + QStringLiteral("COMMIT;"));
    }
    // The record view's backup into dir and restore of file, through their buttons.
    QString backUp(const QString& dir) {
        dialogs.answer(dir);
        main_->RecExportBtn->click();
        return dir + "/record.bin";
    }
    void restore(const QString& file) {
        dialogs.answer(file);
        main_->RecImportBtn->click();
        ASSERT_TRUE(pumpUntil([this] { return main_->RestoreCopiesRunning == 0; }));
    }
    QStringList userRows(const QString& sql) const { return sqliteRows(main_->UserDbFile, sql); }
    // A folder outside the data folder, for backups.
    QString outside(const QString& name) const {
        return folder.file(QStringLiteral("backups/") + name);
    }
    QStringList texts() const { return messages.texts(); }

    TempProgramFolder folder;
    ScopedScriptedMessages messages;
    ScopedScriptedFileDialogs dialogs;
    std::unique_ptr<TfrmMain> main_;
};
