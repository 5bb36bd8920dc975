// The main window's save-as of the current recording, its hand-over of the
// selected node to the real import and export windows, and the Excel data
// source command.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "ImportCommandFixture.h"
#include "core/ParamL.h"
#include "exchange/UnitExport.h"
#include "exchange/UnitGroupDef.h"
#include "exchange/UnitImport.h"
#include "platform/StringGridView.h"
#include "platform/WavFile.h"
#include "shell/UnitMain.h"
#include "shell/recordPlay.h"
#include "support/FakeAudioDevice.h"
#include "support/FileBytes.h"
#include "support/MainWindowFixture.h"
#include "support/RecordViewFixture.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedFileDialogs.h"
#include "support/SpeexFiles.h"

namespace {

class ExchangeCommandsTest : public RecordViewFixture {
protected:
    // The player and both exchange windows are made after the base setup, and the commands reach
    // them through these globals.
    void SetUp() override {
        RecordViewFixture::SetUp();
        RecordPlayer = new TRecordPlayer();
        frmImport = new TfrmImport();
        frmExport = new TfrmExport();
    }
    // Deleted in reverse order of creation. Each global is set to null before the base teardown
    // runs.
    void TearDown() override {
        delete frmExport;
        frmExport = nullptr;
        delete frmImport;
        frmImport = nullptr;
        delete RecordPlayer;
        RecordPlayer = nullptr;
        RecordViewFixture::TearDown();
    }
    // One call recording below the recording folder, holding the bytes.
    void listRecording(const QString& file, const QByteArray& bytes) {
        selectNode(QStringLiteral("通话录音管理"));
        fillList(kCallRecordingHeader,
                 {QStringLiteral("1|已接|张三|8001|2024-01-01|2024-01-01|10|%1| ").arg(file)});
        putRecording(file, bytes);
    }
    void saveAs() {
        // The button is enabled first, since clicking a disabled button does nothing.
        main->tlbEditSaveAsBtn->setEnabled(true);
        main->tlbEditSaveAsBtn->click();
    }
    QString target() const { return folder.file("out.wav"); }
    // Lists every file starting with "out", hidden ones included, so a partial or temporary file
    // would show.
    QStringList targetFolder() const {
        return QDir(folder.path()).entryList({"out*"}, QDir::Files | QDir::Hidden);
    }

    ScopedFakeAudio audio;
    ScopedScriptedFileDialogs dialogs;
};

TEST_F(ExchangeCommandsTest, SaveAsCopiesAWavByteForByte) {
    listRecording("d/a.wav", "RIFF-bytes");
    dialogs.answer(target());
    saveAs();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("录音文件另存为"));
    // The suggested name is the recording's file name with ".wav" appended, even when it already
    // ends in ".wav".
    EXPECT_EQ(dialogs.asked[0].suggested, "a.wav.wav");
    EXPECT_EQ(readFileBytes(target()), QByteArray("RIFF-bytes"));
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONINFORMATION);
}

TEST_F(ExchangeCommandsTest, SaveAsConvertsASpeexRecordingToAWav) {
    listRecording("d/a.spx", encodeSpeex({}));
    dialogs.answer(target());
    saveAs();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].suggested, "a.spx.wav");
    platform::WavAudio wav;
    ASSERT_TRUE(platform::ReadWav(target(), wav));
    // At least one second of audio, from the Speex data that encodeSpeex({}) produced.
    EXPECT_GE(wav.durationMs(), 1000);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
}

// Only ".spx" and ".SPX" are Speex; any other spelling is copied as it is.
TEST_F(ExchangeCommandsTest, AMixedCaseExtensionIsCopiedUnconverted) {
    listRecording("d/a.Spx", "not converted");
    dialogs.answer(target());
    saveAs();
    EXPECT_EQ(readFileBytes(target()), QByteArray("not converted"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功！")});
}

TEST_F(ExchangeCommandsTest, AFailedConversionSaysSoAndLeavesNothing) {
    // 300 bytes of 'x' are not a Speex stream, so the conversion fails.
    listRecording("d/a.spx", QByteArray(300, 'x'));
    dialogs.answer(target());
    saveAs();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("保存失败！")});
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("警告！！！"));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONWARNING);
    EXPECT_EQ(targetFolder(), QStringList()) << "no partial file is left";
}

TEST_F(ExchangeCommandsTest, AFailedConversionKeepsTheOldTarget) {
    listRecording("d/a.spx", QByteArray(300, 'x'));
    ASSERT_TRUE(writeFileBytes(target(), "old"));
    dialogs.answer(target());
    // Confirming the overwrite lets the conversion start. Its failure must still leave the old
    // target whole and no other out* file.
    messages.answer(platform::IDOK);
    saveAs();
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("确定覆盖旧的文件吗？"), QStringLiteral("保存失败！")}));
    EXPECT_EQ(readFileBytes(target()), QByteArray("old"));
    EXPECT_EQ(targetFolder(), QStringList{"out.wav"});
}

TEST_F(ExchangeCommandsTest, AnExistingTargetIsAskedAndCancelKeepsIt) {
    listRecording("d/a.spx", encodeSpeex({}));
    ASSERT_TRUE(writeFileBytes(target(), "old"));
    dialogs.answer(target());
    // The overwrite question is answered with Cancel, so nothing is written.
    messages.answer(platform::IDCANCEL);
    saveAs();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("确定覆盖旧的文件吗？")});
    // The dialog leaves the question to the program: it is asked once.
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].programAsks);
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("警告！！！"));
    EXPECT_EQ(messages.boxes[0].buttons(), platform::MB_OKCANCEL);
    EXPECT_EQ(readFileBytes(target()), QByteArray("old"));
}

TEST_F(ExchangeCommandsTest, TheRecordingItselfIsNotOverwritten) {
    listRecording("d/a.wav", "mine");
    // The target chosen is the listed recording itself. The program refuses it and names the file
    // with native separators.
    dialogs.answer(main->RecordDir + "d/a.wav");
    messages.answer(platform::IDOK);
    saveAs();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("不能覆盖程序使用的文件：") +
                                            QDir::toNativeSeparators(main->RecordDir + "d/a.wav")});
    EXPECT_EQ(readFileBytes(main->RecordDir + "d/a.wav"), QByteArray("mine"));
}

struct MissingCase {
    const char* name;
    bool exists;
    const char* text;
};
void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveAsMissingTest : public ExchangeCommandsTest,
                          public ::testing::WithParamInterface<MissingCase> {};

TEST_P(SaveAsMissingTest, StopsBeforeTheDialog) {
    // The recording is listed with no bytes. The Missing case also deletes it, so one run checks a
    // missing file and the other an empty one.
    listRecording("d/a.spx", QByteArray());
    if (!GetParam().exists) QFile::remove(main->RecordDir + "d/a.spx");
    saveAs();
    EXPECT_TRUE(dialogs.asked.isEmpty());
    // The expected texts end in a blank, as the stored case texts do.
    ASSERT_EQ(messages.texts(), QStringList{QString::fromUtf8(GetParam().text)});
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("提醒"));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONINFORMATION);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveAsMissingTest,
                         ::testing::Values(MissingCase{"Missing", false, "录音文件不存在！ "},
                                           MissingCase{"Empty", true, "文件不完整！ "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeCommandsTest, SaveAsDoesNothingWhileThePlayerShows) {
    listRecording("d/a.wav", "RIFF-bytes");
    // With the player showing, the save-as command opens no dialog.
    RecordPlayer->show();
    messages.boxes.clear();
    saveAs();
    EXPECT_TRUE(dialogs.asked.isEmpty());
    RecordPlayer->hide();
}

// For a node of either tree: what the import window was handed (kind, group,
// depth; "" when it was not even shown), the export kind the card view's
// command hands over and the one of the record view's (-1: not called).
struct HandOverCase {
    const char* name;
    const char* root;
    const char* child;  // the id text of the selected node below the root, or empty
    const char* import;
    int exportKind;
    int callExportKind;
};
void PrintTo(const HandOverCase& c, std::ostream* os) {
    *os << c.name;
}

class HandOverTest : public ExchangeCommandsTest,
                     public ::testing::WithParamInterface<HandOverCase> {
protected:
    // "kind group level" of the import window. An empty text means no file dialog was asked for,
    // so the window was never shown.
    QString imported() const {
        if (dialogs.asked.isEmpty()) return QString();
        return QStringLiteral("%1 %2 %3")
            .arg(frmImport->FKind)
            .arg(frmImport->FGroupId)
            .arg(frmImport->FLevel);
    }
    // The kind the export window was opened with; -1 when not called.
    int exported() {
        const int kind = frmExport->Kind;
        EXPECT_EQ(frmExport->isVisible(), kind == 4 || kind == 5 || kind == 6 || kind == 11);
        frmExport->hide();
        frmExport->Kind = -1;
        return kind;
    }
};

TEST_P(HandOverTest, KindAndGroupOfTheSelectedNode) {
    const HandOverCase& c = GetParam();
    selectNode(QString::fromUtf8(c.root), QString::fromUtf8(c.child));
    // Preset to -1, so a command that never sets Kind shows as -1.
    frmExport->Kind = -1;
    main->pmiImportCSV->trigger();
    EXPECT_EQ(imported(), QString::fromUtf8(c.import));
    // No answer is scripted for the file dialog, so the choice is cancelled.
    EXPECT_FALSE(frmImport->isVisible()) << "a cancelled file choice hides the window";
    main->pmiExportCSV->trigger();
    EXPECT_EQ(exported(), c.exportKind);
    main->pmExcel->trigger();
    EXPECT_EQ(exported(), c.callExportKind);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(messages.boxes.isEmpty());
}

// Roots hand over group 65535 at depth 0, and a child node hands over its own id at depth 1;
// CardGroup, for example, gives "2 7 1". Only the call record nodes hand kind 11 to the record
// view's command.
INSTANTIATE_TEST_SUITE_P(
    Nodes, HandOverTest,
    ::testing::Values(HandOverCase{"CardRoot", "名片管理", "", "2 65535 0", 4, -1},
                      HandOverCase{"CardGroup", "名片管理", "7", "2 7 1", 4, -1},
                      HandOverCase{"DirectoryRoot", "内部通讯", "", "4 65535 0", 5, -1},
                      HandOverCase{"Department", "内部通讯", "12", "4 12 1", 5, -1},
                      HandOverCase{"LocalInformationRoot", "本地资讯", "", "6 65535 0", 6, -1},
                      HandOverCase{"Category", "本地资讯", "3", "6 3 1", 6, -1},
                      HandOverCase{"EmbassyRoot", "使领馆", "", "8 65535 0", 0, -1},
                      HandOverCase{"OutsideGroup", "部外", "5", "10 5 1", 0, -1},
                      HandOverCase{"CallRecordings", "通话录音管理", "", "", 0, -1},
                      HandOverCase{"CallRecordingKind", "通话录音管理", "1", "", 0, -1},
                      HandOverCase{"CallRecords", "通话记录", "", "", 0, 11},
                      HandOverCase{"CallRecordKind", "通话记录", "1", "", 0, 11},
                      HandOverCase{"LocalRecordings", "本地录音管理", "", "", 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeCommandsTest, WithoutASelectedNodeImportAsksForOneAndExportsDoNothing) {
    // With the tree empty no node is selected. Only the import asks for one, with one box without
    // caption and one beep.
    main->tvShape->clear();
    frmExport->Kind = -1;
    main->pmiImportCSV->trigger();
    main->pmiExportCSV->trigger();
    main->pmExcel->trigger();
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("请选择分组或部门！")});
    EXPECT_EQ(messages.boxes[0].caption, QString());
    EXPECT_EQ(messages.beeps, 1);
    EXPECT_TRUE(dialogs.asked.isEmpty());
    // Neither export command reached the export window.
    EXPECT_EQ(frmExport->Kind, -1);
}

// The import command over the real import window and a real user database:
// after rows were stored the card tree and the selected group's list are
// built anew from the database.
class ImportCommandTest : public ImportCommandWindow {};

TEST_F(ImportCommandTest, StoredRowsRebuildTheTreeAndShowTheGroupAgain) {
    // Group 1 "朋友" is made under parent "0" and holds card 10, whose name is read back below as
    // "卡10".
    addGroup(1, "0", "朋友");
    addCard(10, 1);
    main_->ShowCardView();
    selectIndex(1);
    ASSERT_EQ(selectedName(), "朋友");
    const QString csv = folder.file("cards.csv");
    // One header line and one card. The dialog answer makes the import read this file.
    ASSERT_TRUE(writeFileBytes(csv, "姓名,手机\r\n张三,139\r\n"));
    dialogs.answer(csv);
    main_->pmiImportCSV->trigger();
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.texts().join(" / ").toStdString();
    EXPECT_EQ(frmImport->FKind, 2);
    EXPECT_EQ(frmImport->FGroupId, "1");
    // The new card is stored in the selected group, after the group's existing card.
    EXPECT_EQ(sqliteRows(main_->UserDbFile, "SELECT BC_Name FROM BusinessCard ORDER BY BC_Id"),
              (QStringList{"卡10", "张三"}));
    EXPECT_EQ(selectedName(), "朋友");
    const platform::StringGrid& list = *main_->sgList->grid();
    // Read anew from the database, the imported card after the group's own.
    EXPECT_EQ(list.colTexts(1).mid(1), (QStringList{"卡10", "张三"}))
        << "the list is read anew from the database";
    // Completing the import re-enables the main window.
    frmImport->btnComplete->click();
    EXPECT_TRUE(main_->isEnabled());
}

TEST_F(ExchangeCommandsTest, TheDataSourceIsWrittenOnceAndTheMessagesSayWhere) {
    const QString ini = folder.file("odbc.ini");
    // ODBCINI points at a file in the test folder, so the data source is written there and not to
    // the user's own file.
    ScopedEnvironment odbc("ODBCINI", QFile::encodeName(ini));
    main->excel1->trigger();
    // The second trigger finds the data source, shows the "exists" message and writes nothing
    // more.
    main->excel1->trigger();
    ASSERT_EQ(messages.boxes.size(), 2);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("Excel ODBC 数据源创建成功！\n已将数据源 [Excel Files] 写入 ") + ini);
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("完成"));
    EXPECT_EQ(messages.boxes[0].icon(), 0);
    EXPECT_EQ(messages.boxes[1].text,
              QStringLiteral("Excel ODBC 数据源存在！\n数据源 [Excel Files] 在 ") + ini);
    EXPECT_EQ(messages.boxes[1].caption, QString());
    EXPECT_TRUE(readFileBytes(ini).contains("[Excel Files]"));
}

TEST_F(ExchangeCommandsTest, AnUnwritableDataSourceFileIsReported) {
    // A plain file named "no" stands where the ini file's folder should be, so writing the ini
    // file fails.
    ASSERT_TRUE(writeFileBytes(folder.file("no"), "a file where a folder should be"));
    const QString ini = folder.file("no/odbc.ini");
    ScopedEnvironment odbc("ODBCINI", QFile::encodeName(ini));
    main->excel1->trigger();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(
        messages.boxes[0].text,
        QStringLiteral("Excel ODBC 数据源创建失败！\n无法将数据源 [Excel Files] 写入 ") + ini);
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONERROR);
    // The failed write leaves no ini file behind.
    EXPECT_FALSE(QFileInfo::exists(ini));
}

}  // namespace
