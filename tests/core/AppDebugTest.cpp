/*
 * Checks the debug log telcompanion.log in a temporary program folder. Constructing TAppDebug
 * deletes a log left by an earlier run. SetDebug(true) opens the log and writes a nine-line
 * banner, and repeated Open or Close calls write or change nothing more. A log path that cannot be
 * opened makes Open throw an AppException at level 3 and leaves the log closed.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QLocale>

#include "core/AppDebug.h"
#include "core/AppException.h"
#include "platform/AnsiText.h"
#include "support/TempProgramFolder.h"

namespace {
// Returns an empty array when the file cannot be opened, so a missing log reads as no bytes.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(AppDebug, StartWithoutDebugDeletesOldLogAndWritesNone) {
    TempProgramFolder folder(false);
    const QString log = folder.file("telcompanion.log");
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old run\n");
    }
    TAppDebug debug;
    EXPECT_EQ(debug.FileName(), log);
    EXPECT_FALSE(QFile::exists(log));
    debug.SetDebug(false);
    // With debug off, SetDebug(false) does not recreate the log.
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_FALSE(debug.IsOpen());
}

TEST(AppDebug, DebugOnWritesTheNineBannerLines) {
    TempProgramFolder folder(false);
    TAppDebug debug;
    debug.SetDebug(true);
    ASSERT_TRUE(debug.IsOpen());
    debug.Open();  // already open: nothing written again
    debug.Close();
    debug.Close();  // closing a closed log does nothing

    const QByteArray bytes = readAll(debug.FileName());
    // The banner ends in a bare LF with no CR, so the final newline is chopped before splitting;
    // otherwise split would give a tenth, empty line.
    ASSERT_TRUE(bytes.endsWith('\n'));
    EXPECT_FALSE(bytes.contains('\r'));
    // fromAnsi decodes the bytes, so the Chinese banner text compares equal to the literals below.
    const QStringList lines = platform::fromAnsi(bytes.chopped(1)).split('\n');
    ASSERT_EQ(lines.size(), 9);
    const QString stars(50, '*');
    EXPECT_EQ(lines[0], stars);
    EXPECT_EQ(lines[1], stars);
    EXPECT_EQ(lines[2], QStringLiteral("************       澜贝翎助         ************"));
    EXPECT_EQ(lines[3], QStringLiteral("************                          ************"));
    EXPECT_EQ(lines[4], QStringLiteral("************  数据包读写模块调试信息  ************"));
    EXPECT_EQ(lines[5], lines[3]);
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("************    ")));
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral("    ************")));
    // The date line holds today's date in the system locale's short format, padded by the same
    // star borders as the other lines.
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_TRUE(lines[6].contains(today)) << lines[6].toStdString();
    EXPECT_EQ(lines[7], stars);
    EXPECT_EQ(lines[8], stars);
}

TEST(AppDebug, UnwritableFolderRaisesWarning) {
    TempProgramFolder folder(false);
    TAppDebug debug;
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Root ignores permissions; make the log's name a folder instead.
    QDir(folder.path()).mkdir("telcompanion.log");
    try {
        debug.Open();
        FAIL() << "no exception";
    } catch (const AppException& e) {
        EXPECT_EQ(e.level, 3);
        EXPECT_EQ(e.message, QStringLiteral("打开日志文件出错!"));
    }
    EXPECT_FALSE(debug.IsOpen());
    // Giving write permission back lets the temporary folder and the folder made inside it be
    // removed afterwards.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
