/*
 * Checks TParamL, whose settings live in telcompanion.ini in the program folder and, per user, in
 * user/NAME/NAME.ini. Construction creates an empty global file and reads defaults. Save and the
 * destructor write every section in a fixed order, keep lines the class does not know, and never
 * write AppName. The user file holds the telephone name and is saved or loaded as the current user
 * changes. Further cases cover names that are not one folder, missing user folders, and settings
 * paths that are folders: these give a message box, a level 2 error from Save, or a level 1 error
 * from SaveUserConfig.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "core/AppException.h"
#include "core/ParamL.h"
#include "platform/AnsiText.h"
#include "support/FileBytes.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

// Encodes with platform::toAnsi, the same encoding fileLines decodes with, so Chinese keys and
// values survive the round trip.
void writeText(const QString& path, const QString& text) {
    ASSERT_TRUE(writeFileBytes(path, platform::toAnsi(text)));
}

// Each file must end in CRLF. That last CRLF is chopped before splitting, so "a\r\nb\r\n" gives
// {"a", "b"} with no empty last line.
QStringList fileLines(const QString& path) {
    QByteArray bytes = readFileBytes(path);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    bytes.chop(2);
    return platform::fromAnsi(bytes).split("\r\n");
}

// The lines of one section, without its header.
QStringList sectionLines(const QStringList& lines, const QString& section) {
    // Matches the header with exact case, so it only finds sections written in the class's own
    // spelling.
    const qsizetype header = lines.indexOf('[' + section + ']');
    if (header < 0) return {};
    QStringList result;
    // A section runs until the next line that starts with '[' or until the end of the file.
    for (qsizetype i = header + 1; i < lines.size() && !lines[i].startsWith('['); ++i)
        result.append(lines[i]);
    return result;
}

template <class R>
QStringList keysOf(const QStringList& lines) {
    QStringList keys;
    for (const QString& line : sectionLines(lines, RecordLayout<R>::section))
        keys.append(line.section('=', 0, 0));
    return keys;
}

class ParamLTest : public ::testing::Test {
protected:
    QString globalFile() const { return folder.file("telcompanion.ini"); }
    QString dataDir() const { return folder.path() + "/user/"; }
    // For example, user "alice" gives DATA/user/alice/alice.ini, with one folder per user named
    // after the user.
    QString userFile(const QString& name) const { return dataDir() + name + "/" + name + ".ini"; }
    void makeUserFolder(const QString& name) const { ASSERT_TRUE(QDir().mkpath(dataDir() + name)); }

    TempProgramFolder folder{false};
};

}  // namespace

TEST_F(ParamLTest, FirstStartCreatesEmptyFileAndTakesDefaults) {
    TParamL param;
    EXPECT_TRUE(QFile::exists(globalFile()));
    EXPECT_EQ(readFileBytes(globalFile()).size(), 0);
    EXPECT_EQ(param.DataDir, dataDir());
    EXPECT_EQ(param.TempDir, dataDir() + "Temp/");
    EXPECT_TRUE(param.WorkDir.isEmpty());
    EXPECT_TRUE(param.PortName.isEmpty());
    EXPECT_TRUE(param.AppName.startsWith(QStringLiteral("澜贝录音翎助")));
    EXPECT_EQ(param.TelephoneName, "K5100");
    EXPECT_TRUE(param.UserName.isEmpty());
    EXPECT_EQ(param.CardGroupLabel.CardGroupName, QStringLiteral("分组名称"));
    EXPECT_EQ(param.FoxmailLabel.foxaddrID, QStringLiteral("Foxmail地址标识"));
}

TEST_F(ParamLTest, FirstStartWritesEveryKeyInOrderAndNoAppName) {
    { TParamL param; }
    const QStringList lines = fileLines(globalFile());
    QStringList headers;
    for (const QString& line : lines)
        if (line.startsWith('[')) headers.append(line);
    EXPECT_EQ(headers,
              (QStringList{"[Directory]", "[Configuration Information]", "[CardGroup Label]",
                           "[BusinessCard Label]", "[Department Label]", "[StaffCard Label]",
                           "[ResGroup Label]", "[ResRecord Label]", "[Outlook Label]",
                           "[Foxmail Label]", "[ThjlGroup Label]", "[RecordGroup Label]"}));
    EXPECT_EQ(sectionLines(lines, "Directory"),
              (QStringList{"DataDir=" + dataDir(), "TempDir=" + dataDir() + "Temp/", "WorkDir="}));
    EXPECT_EQ(sectionLines(lines, "Configuration Information"),
              (QStringList{"Telephone Name=K5100", "User Name="}));
    EXPECT_FALSE(readFileBytes(globalFile()).contains("AppName"));

    EXPECT_EQ(sectionLines(lines, "CardGroup Label"),
              (QStringList{QStringLiteral("CardGroupName=分组名称"),
                           QStringLiteral("CardGroupId=分组标识"), QStringLiteral("Level=分组层次"),
                           QStringLiteral("Order=序号"), QStringLiteral("Stat=状态")}));
    const QStringList cardKeys = keysOf<BUSINESSCARD>(lines);
    ASSERT_EQ(cardKeys.size(), 23);
    // Positions 14 to 16 pin the key order in the middle of the card section, not just its ends.
    EXPECT_EQ(cardKeys.mid(14, 3), (QStringList{"Email", "Address", "PostCode"}));
    EXPECT_EQ(cardKeys.first(), "IconId");
    EXPECT_EQ(cardKeys.last(), "Stat");
    EXPECT_EQ(keysOf<DEPARTMENT>(lines).size(), 14);
    EXPECT_EQ(keysOf<DEPARTMENT>(lines).mid(6, 3),
              (QStringList{"Address", "Postcode", "Anotherphone"}));
    EXPECT_EQ(keysOf<STAFF>(lines).size(), 19);
    EXPECT_EQ(keysOf<STAFF>(lines).first(), "Name");
    EXPECT_EQ(keysOf<RESGROUP>(lines).size(), 5);
    EXPECT_EQ(keysOf<RESMEMBER>(lines).size(), 13);
    EXPECT_EQ(keysOf<ABOUTLOOK>(lines).size(), 29);
    EXPECT_EQ(keysOf<ABFOXMAIL>(lines).size(), 32);
    EXPECT_EQ(keysOf<THJLGROUP>(lines),
              (QStringList{"THJLName", "THJLId", "Level", "Order", "Stat"}));
    EXPECT_EQ(keysOf<RECGROUP>(lines), (QStringList{"Name", "Id", "Level", "Order", "Stat"}));
    // The Outlook Title caption is empty by default, so its key is still written with an empty
    // value.
    EXPECT_TRUE(sectionLines(lines, "Outlook Label").contains("Title="));
    // 12 headers, 3 + 2 plain keys and 5+23+14+19+5+13+29+32+5+5 caption keys.
    EXPECT_EQ(lines.size(), 12 + 5 + 150);
}

TEST_F(ParamLTest, ValuesReadFromAnExistingFile) {
    // The hand-written file has a lowercase section name, an uppercase key, an empty telephone
    // name and a quoted value. Reading expects the section and key matched regardless of case, the
    // quotes stripped, and an empty value kept instead of the default K5100. Keys that are absent
    // take their default captions.
    writeText(globalFile(),
              QStringLiteral("; hand-written\r\n"
                             "[department label]\r\nPOSTCODE=邮编\r\n"
                             "[Configuration Information]\r\nTelephone Name=\r\nAppName=标题\r\n"
                             "User Name=\r\n[BusinessCard Label]\r\nName=\"名字\"\r\n"));
    TParamL param;
    EXPECT_EQ(param.DepartmentLabel.Postcode, QStringLiteral("邮编"));
    EXPECT_EQ(param.DepartmentLabel.DepName, QStringLiteral("部门名称"));
    EXPECT_TRUE(param.TelephoneName.isEmpty());
    EXPECT_EQ(param.AppName, QStringLiteral("标题"));
    EXPECT_EQ(param.BusinessCardLabel.Name, QStringLiteral("名字"));
}

TEST_F(ParamLTest, SaveKeepsForeignLinesAndNeverWritesAppName) {
    writeText(globalFile(),
              QStringLiteral("; hand-written\r\n[Configuration Information]\r\nAppName=标题\r\n"
                             "Extra=kept\r\n"));
    {
        TParamL param;
        param.Save();
    }
    const QStringList lines = fileLines(globalFile());
    EXPECT_EQ(lines.first(), "; hand-written");
    // Lines the class does not know stay first in their section, and its own keys follow them.
    EXPECT_EQ(sectionLines(lines, "Configuration Information"),
              (QStringList{QStringLiteral("AppName=标题"), "Extra=kept", "Telephone Name=K5100",
                           "User Name="}));
}

TEST_F(ParamLTest, NoCurrentUserTouchesNoUserFile) {
    {
        TParamL param;
        param.LoadUserConfig();
        param.SaveUserConfig();
        EXPECT_EQ(param.TelephoneName, "K5100");
    }
    // Without a current user, neither the data folder nor any user folder is created; only the
    // global file exists.
    EXPECT_FALSE(QFileInfo::exists(dataDir()));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"telcompanion.ini"});
}

TEST_F(ParamLTest, TrimmedUserNameNamesTheUserFile) {
    makeUserFolder("alice");
    TParamL param;
    // The name is trimmed before use. Selecting a user whose file has no telephone name gives
    // K5300, where the global default is K5100, and the user file is created at once.
    param.SetUserName(QStringLiteral("  alice \t"));
    EXPECT_EQ(param.GetUserName(), "alice");
    EXPECT_EQ(param.UserFilePath(), userFile("alice"));
    EXPECT_TRUE(QFile::exists(userFile("alice")));
    EXPECT_EQ(param.TelephoneName, "K5300");
    param.SaveUserConfig();
    EXPECT_EQ(fileLines(userFile("alice")),
              (QStringList{"[Configuration Information]", "Telephone Name=K5300"}));
}

TEST_F(ParamLTest, SwitchingUserSavesTheOutgoingUsersFile) {
    makeUserFolder("alice");
    makeUserFolder(QStringLiteral("王五"));
    writeText(userFile(QStringLiteral("王五")),
              "[Configuration Information]\r\nTelephone Name=K5200\r\n");
    TParamL param;
    param.SetUserName("alice");
    param.TelephoneName = "K5999";
    // Switching users saves the outgoing user's telephone name into alice's file, then loads K5200
    // from 王五's file.
    param.SetUserName(QStringLiteral("王五"));
    EXPECT_EQ(param.TelephoneName, "K5200");
    EXPECT_EQ(fileLines(userFile("alice")).last(), "Telephone Name=K5999");
}

TEST_F(ParamLTest, TelephoneNameAfterWorkspaceOpenIsK5100InBothFiles) {
    makeUserFolder("bob");
    writeText(userFile("bob"), "[Configuration Information]\r\nTelephone Name=K5300\r\n");
    {
        TParamL param;
        param.SetUserName("bob");
        EXPECT_EQ(param.TelephoneName, "K5300");
        param.WorkDir = param.DataDir + "bob/";
        // After the reset, the destructor writes K5100 into both files, along with the user name
        // and the work folder in the global file.
        param.ResetTelephoneName();
    }
    EXPECT_TRUE(fileLines(globalFile()).contains("Telephone Name=K5100"));
    EXPECT_TRUE(fileLines(globalFile()).contains("User Name=bob"));
    EXPECT_TRUE(fileLines(globalFile()).contains("WorkDir=" + dataDir() + "bob/"));
    EXPECT_EQ(fileLines(userFile("bob")).last(), "Telephone Name=K5100");

    // The next run starts with the last user's file.
    TParamL next;
    EXPECT_EQ(next.UserName, "bob");
    EXPECT_EQ(next.TelephoneName, "K5100");
}

TEST_F(ParamLTest, MissingUserFolderGivesTheDefaultAndSavesNothing) {
    writeText(globalFile(),
              "[Configuration Information]\r\nUser Name=carol\r\nTelephone Name=K1\r\n");
    {
        TParamL param;
        EXPECT_EQ(param.UserName, "carol");
        // The global file's K1 is not used: a user without a folder gets K5300, and no folder is
        // made for them.
        EXPECT_EQ(param.TelephoneName, "K5300");
    }
    EXPECT_FALSE(QFileInfo::exists(dataDir()));
}

TEST_F(ParamLTest, UserNameThatLeavesTheDataFolderIsNeverAPath) {
    ASSERT_TRUE(QDir().mkpath(dataDir()));
    writeText(globalFile(), "[Configuration Information]\r\nUser Name=..\r\n");
    {
        TParamL param;
        EXPECT_EQ(param.TelephoneName, "K5300");
        // Both ".." and "../escape" give an empty UserFilePath, so nothing is read or written
        // outside the data folder.
        EXPECT_TRUE(param.UserFilePath().isEmpty());
        param.SetUserName("../escape");
        EXPECT_TRUE(param.UserFilePath().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(folder.path() + "/...ini"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/escape"));
    EXPECT_TRUE(QDir(dataDir()).isEmpty());
}

// A folder in the settings file's place is no settings file: it is named,
// the settings take their defaults, and it is left as it is.
TEST_F(ParamLTest, AGlobalFileThatIsAFolderIsNamedAndLeftAsItIs) {
    // A folder stands where the global file should be, before construction; it gives one message
    // box, no termination, and default values, and the folder stays empty.
    ASSERT_TRUE(QDir(folder.path()).mkdir("telcompanion.ini"));
    ScopedScriptedMessages messages;
    {
        TParamL param;
        EXPECT_EQ(param.DataDir, dataDir());
        param.SetUserName("bob");
    }
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("设置文件“%1”是文件夹，不是普通文件。\n"
                                                     "翎助不读也不改动它，其中的设置都取默认值。")
                                          .arg(QDir::toNativeSeparators(globalFile())));
    EXPECT_EQ(messages.terminations, 0);
    EXPECT_TRUE(QFileInfo(globalFile()).isDir());
    EXPECT_TRUE(QDir(globalFile()).isEmpty());
}

TEST_F(ParamLTest, UnwritableGlobalFileIsAnErrorAtSaveAndDestructorStaysQuiet) {
    makeUserFolder("dave");
    auto param = std::make_unique<TParamL>();
    param->SetUserName("dave");
    param->TelephoneName = "K7";
    // The file becomes a folder only after construction, so reading succeeded and only Save meets
    // the folder.
    ASSERT_TRUE(QFile::remove(globalFile()));
    ASSERT_TRUE(QDir(folder.path()).mkdir("telcompanion.ini"));
    try {
        param->Save();
        FAIL() << "no exception";
    } catch (const AppException& e) {
        EXPECT_EQ(e.level, 2);
        // The error message names the path in native separators and says it is a folder.
        EXPECT_EQ(e.message, QStringLiteral("打开参数文件出错!\n%1\n是文件夹，不是普通文件")
                                 .arg(QDir::toNativeSeparators(globalFile())));
    }
    EXPECT_NO_THROW(param.reset());
    // What could be saved was saved.
    EXPECT_EQ(fileLines(userFile("dave")).last(), "Telephone Name=K7");
}

TEST_F(ParamLTest, UnwritableUserFileIsFatalAtSave) {
    makeUserFolder("erin");
    TParamL param;
    param.SetUserName("erin");
    ASSERT_TRUE(QFile::remove(userFile("erin")));
    // The user file becomes a folder, which makes SaveUserConfig fail at level 1, a more severe
    // level than the global file's level 2.
    ASSERT_TRUE(QDir().mkdir(userFile("erin")));
    try {
        param.SaveUserConfig();
        FAIL() << "no exception";
    } catch (const AppException& e) {
        EXPECT_EQ(e.level, 1);
    }
    // The folder is removed while param still exists, before its destructor runs.
    ASSERT_TRUE(QDir().rmdir(userFile("erin")));
}

TEST(SingleFolderName, RefusesNamesThatAreNotOneFolder) {
    // Refuses the empty name, dot and dot-dot, either slash, and control characters. Spaces,
    // "...", non-Latin letters and other punctuation pass, as the second loop shows.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "tab\there", "nl\n"})
        EXPECT_FALSE(IsSingleFolderName(QString::fromUtf8(bad))) << bad;
    for (const char* good : {"alice", " spaced ", "...", "王五", "a,b;c"})
        EXPECT_TRUE(IsSingleFolderName(QString::fromUtf8(good))) << good;
}
