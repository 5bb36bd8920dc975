// The export window opened from the real main window over a seeded user
// database: the node files come from the main window's own writers, also
// after the cache folder was emptied.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "core/ParamL.h"
#include "database/ListFile.h"
#include "exchange/UnitExport.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "support/FileBytes.h"
#include "support/FirstTurn.h"
#include "support/MainWindowFixture.h"
#include "support/ScriptedFileDialogs.h"

namespace {

// Opens the export window from the real main window over a seeded database. frmExport is not a
// fixture member: the capture-free lambda further down reads it as well, and the main window's
// export actions show this same instance.
class ExportWindowTest : public LoggedInWindow {
protected:
    void SetUp() override {
        LoggedInWindow::SetUp();
        frmExport = new TfrmExport();
    }
    // Deleted and cleared before the base teardown, so nothing torn down later reaches a freed
    // window.
    void TearDown() override {
        delete frmExport;
        frmExport = nullptr;
        LoggedInWindow::TearDown();
    }
    // Selects the node of tvTree named so (its twin in tvShape follows).
    void selectNamed(const QString& name) {
        // The name must match exactly one node anywhere in the tree. Otherwise the selection would
        // be ambiguous.
        const auto found = main_->tvTree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        main_->tvTree->setCurrentItem(found.first());
        // selectedName() reads the twin tree, so this checks that tvShape followed the selection.
        ASSERT_EQ(selectedName(), name);
    }
    // Confirms the open export window with the file chosen in its dialog and
    // answers the file's lines.
    QStringList exportTo(const QString& name) {
        const QString file = folder.file(name);
        dialogs.answer(file);
        frmExport->btnOK->click();
        // On failure, the shown message texts are printed to say why no file appeared. The method
        // then answers an empty list.
        EXPECT_TRUE(QFileInfo::exists(file)) << messages.texts().join(" / ").toStdString();
        return QFileInfo::exists(file) ? LoadListFile(file) : QStringList();
    }
    QStringList boxCaptions() const {
        QStringList captions;
        for (const QCheckBox* box : frmExport->CheckBoxes) captions << box->text();
        return captions;
    }

    ScopedScriptedFileDialogs dialogs;
};

// The export's own ask-to-save question saves the edit and empties the cache
// folder; the node files are written anew from the database.
TEST_F(ExportWindowTest, CardsOfAGroupAreExportedAfterAnEditSavedAtTheQuestion) {
    // Grid columns of the card list: the name, and a cell that, once set along with the name,
    // makes UpdateSaveState enable saving.
    constexpr int kCardName = 1, kCardStat = 22;
    addGroup(1, "0", "客户");
    addGroup(2, "1", "北京");
    addCard(10, 1);
    addCard(11, 2);
    main_->ShowCardView();
    selectNamed("客户");
    platform::StringGrid& list = *main_->sgList->grid();
    ASSERT_EQ(list.cell(kCardName, 1), "卡10");
    list.setCell(kCardName, 1, "李四");
    list.setCell(kCardStat, 1, "2");
    main_->UpdateSaveState();
    ASSERT_TRUE(main_->tlbEditSave->isEnabled());
    // Answers yes to the save question the export asks first.
    messages.answer(platform::IDYES);
    main_->pmiExportCSV->trigger();
    ASSERT_EQ(messages.texts(), QStringList{"名片已经修改，要保存吗？"});
    // Saving emptied the cache folder, so the export must have the node files written again from
    // the database.
    ASSERT_FALSE(cached("Grp1.tmp")) << "the save emptied the cache folder";
    ASSERT_TRUE(frmExport->isVisible());
    EXPECT_EQ(frmExport->Kind, 4);
    // The main window stays disabled while the export window is open, and is enabled again after.
    EXPECT_FALSE(main_->isEnabled()) << "the main window waits for the export window";

    ASSERT_EQ(frmExport->CheckBoxes.size(), 19);
    EXPECT_EQ(boxCaptions().mid(0, 3), (QStringList{"头像", "姓名", "职务"}));
    EXPECT_EQ(boxCaptions().last(), "备注");
    QSet<int> lefts;
    for (const QCheckBox* box : frmExport->CheckBoxes) {
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(box->parentWidget(), frmExport->GroupBox1);
        lefts.insert(box->x());
    }
    // Two distinct left edges: boxes 0 to 9 share the first column, so the second holds boxes 10
    // to 18.
    EXPECT_EQ(lefts.size(), 2) << "two columns of boxes";
    EXPECT_EQ(frmExport->CheckBoxes[9]->x(), frmExport->CheckBoxes[0]->x());
    EXPECT_GT(frmExport->CheckBoxes[10]->x(), frmExport->CheckBoxes[0]->x());

    const QStringList lines = exportTo("cards.csv");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("分组,二级分组,头像,姓名,"));
    // The edit saved at the question shows: card 10 exports as 李四. Its blank second-level path is
    // written as a quoted blank.
    EXPECT_TRUE(lines[1].startsWith("客户,\" \",0,李四,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("客户,北京,\" \",卡11,")) << lines[2].toStdString();
    EXPECT_FALSE(frmExport->isVisible());
    EXPECT_TRUE(main_->isEnabled());
    // Closing the window also clears its box list.
    EXPECT_TRUE(frmExport->CheckBoxes.isEmpty()) << "the boxes go with the window";
}

TEST_F(ExportWindowTest, StaffOfTheDirectoryRoot) {
    addDepartment(7, 0, 0, "总部");
    addStaff(20, 7);
    main_->ShowCardView();
    selectNamed("内部通讯");
    main_->pmiExportCSV->trigger();
    EXPECT_EQ(frmExport->Kind, 5);
    // Kind 5 offers 15 boxes. A single department level gives one path column.
    EXPECT_EQ(frmExport->CheckBoxes.size(), 15);
    const QStringList lines = exportTo("staff.csv");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("分组,姓名,职务,"));
    EXPECT_TRUE(lines[1].startsWith("总部,员工20,")) << lines[1].toStdString();
}

TEST_F(ExportWindowTest, LocalInformationCategoriesAreKindSix) {
    // Raw rows for a category and one entry under it. The export of the category starts with its
    // name, then title, contact and mobile.
    seed("INSERT INTO GrpResource VALUES (3, '餐饮', 0, 1, 0)");
    seed(
        "INSERT INTO LocalResource VALUES (30, 3, '饭店', '李四', '139', '', '', '', '', '', '', "
        "1, 0)");
    main_->ShowCardView();
    selectNamed("餐饮");
    main_->pmiExportCSV->trigger();
    EXPECT_EQ(frmExport->Kind, 6);
    EXPECT_EQ(boxCaptions(), (QStringList{"标题", "联系人", "手机", "办公电话", "其他电话", "传真",
                                          "网址", "地址", "邮政编码"}));
    const QStringList lines = exportTo("info.csv");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("餐饮,饭店,李四,139,")) << lines[1].toStdString();
}

TEST_F(ExportWindowTest, CallRecordsFromTheRecordView) {
    addCall(1, 1);
    addCall(2, 0);
    main_->ShowRecordView();
    selectNamed("通话记录");
    // Empties the cache folder, so the call records' node files come from the main window's own
    // writers.
    main_->DeleteCacheFiles();
    main_->pmExcel->trigger();
    ASSERT_TRUE(frmExport->isVisible());
    EXPECT_EQ(frmExport->Kind, 11);
    EXPECT_EQ(boxCaptions(), (QStringList{"序号", "通话状态", "姓名", "电话号码", "电话时间",
                                          "通话时长", "录音文件"}));
    const QStringList lines = exportTo("calls.csv");
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // Call records have no path column: the header is exactly the seven captions.
    EXPECT_EQ(lines[0], "序号,通话状态,姓名,电话号码,电话时间,通话时长,录音文件");
    EXPECT_TRUE(lines.join('\n').contains("王1"));
    EXPECT_TRUE(lines.join('\n').contains("王2"));
}

// The record view's export acts on call records alone: under the other
// record roots it shows as unavailable. Its dialogs say what they export.
TEST_F(ExportWindowTest, TheCallExportIsOfferedForCallRecordsAloneAndTitledSo) {
    addCall(1, 1);
    main_->ShowRecordView();
    const std::pair<const char*, bool> nodes[] = {{"通话录音管理", false},
                                                  {"已接电话录音", false},
                                                  {"本地录音管理", false},
                                                  {"通话记录", true},
                                                  {"已接电话", true}};
    // The record export is enabled under call records and their child, and disabled under both
    // recording roots.
    for (const auto& [name, offered] : nodes) {
        selectNamed(QString::fromUtf8(name));
        EXPECT_EQ(main_->pmExcel->isEnabled(), offered) << name;
    }
    selectNamed("本地录音管理");
    main_->pmExcel->trigger();
    // Triggering it under a recording root opens no window.
    EXPECT_FALSE(frmExport->isVisible());
    selectNamed("通话记录");
    main_->DeleteCacheFiles();
    main_->pmExcel->trigger();
    ASSERT_TRUE(frmExport->isVisible());
    EXPECT_EQ(frmExport->windowTitle(), QStringLiteral("导出通话记录"));
    exportTo("calls.csv");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("导出通话记录"));
}

// An export never writes over a file the program keeps, whatever the file
// dialog asked: it is refused by name before anything is written.
TEST_F(ExportWindowTest, NoFileTheProgramKeepsIsEverTheTarget) {
    addCall(1, 1);
    const QString recording = main_->RecordDir + "20261123/rec0029.spx";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(recording).absolutePath()));
    ASSERT_TRUE(writeFileBytes(recording, "recording"));
    const QString settings = TParamL::GlobalFilePath();
    // Made if absent, so its bytes can be compared before and after.
    if (!QFileInfo::exists(settings)) {
        ASSERT_TRUE(writeFileBytes(settings, "[Setup]\r\n"));
    }
    main_->ShowRecordView();
    selectNamed("通话记录");
    // Three files the program keeps: the user database, a recording and the settings file. Each is
    // refused by name, and its bytes stay as read before.
    for (const QString& file : {main_->UserDbFile, recording, settings}) {
        const QByteArray before = readFileBytes(file);
        main_->DeleteCacheFiles();
        main_->pmExcel->trigger();
        ASSERT_TRUE(frmExport->isVisible());
        messages.boxes.clear();
        dialogs.answer(file);
        QTest::mouseClick(frmExport->btnOK, Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("不能覆盖程序使用的文件：") +
                                                QDir::toNativeSeparators(file)});
        EXPECT_EQ(readFileBytes(file), before) << file.toStdString();
        EXPECT_FALSE(frmExport->isVisible());
    }
}

TEST_F(ExportWindowTest, TheCardViewsExportOnARecordRootOpensNothing) {
    addCall(1, 1);
    main_->ShowRecordView();
    selectNamed("通话录音管理");
    // Both export actions are tried under a record root. Neither opens the window or disables the
    // main window.
    main_->pmiExportCSV->trigger();
    main_->pmExcel->trigger();
    EXPECT_FALSE(frmExport->isVisible());
    EXPECT_TRUE(main_->isEnabled());
}

// A close of the main window asked for during the export waits until the
// file is whole and its success told, then ends the program.
struct MainCloseCase {
    const char* file;
    QStringList told;
};
void PrintTo(const MainCloseCase& c, std::ostream* os) {
    *os << c.file;
}

class MainCloseDuringExport : public ExportWindowTest,
                              public ::testing::WithParamInterface<MainCloseCase> {};

TEST_P(MainCloseDuringExport, IsCarriedOutAfterTheFileIsWrittenAndTold) {
    const MainCloseCase c = GetParam();
    addGroup(1, "0", "客户");
    addCard(10, 1);
    main_->show();
    main_->ShowCardView();
    selectNamed("客户");
    main_->pmiExportCSV->trigger();
    ASSERT_TRUE(frmExport->isVisible());
    const QString file = folder.file(QString::fromLatin1(c.file));
    dialogs.answer(file);
    int terminationsDuring = -1;
    // Captures nothing; it reads the namespace-level frmExport. It holds while the status bar
    // shows the gathering text.
    const auto exporting = [] {
        return frmExport->stbExport->currentMessage() == QStringLiteral("正在整理数据....");
    };
    // At the first event-loop turn where gathering is under way, the main window is asked to
    // close. The number of terminations at that moment is then recorded.
    AtFirstTurnWhen(main_.get(), exporting, [&] {
        main_->close();
        terminationsDuring = messages.terminations;
    });
    QTest::mouseClick(frmExport->btnOK, Qt::LeftButton);
    // No termination happened while the export was running.
    EXPECT_EQ(terminationsDuring, 0);
    EXPECT_TRUE(QFileInfo::exists(file));
    // A workbook export shows the success box before the program ends; a CSV export shows nothing.
    EXPECT_EQ(messages.texts(), c.told);
    EXPECT_FALSE(frmExport->isVisible());
    // Waits until the delayed close ends the program exactly once.
    QTRY_COMPARE(messages.terminations, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MainCloseDuringExport,
    ::testing::Values(MainCloseCase{"cards.xls", {"导出数据成功！"}},
                      MainCloseCase{"cards.csv", {}}),
    [](const auto& info) {
        // The dot becomes an underscore because gtest allows only letters, digits and underscores
        // in parameter names.
        return QString::fromLatin1(info.param.file).replace(u'.', u'_').toStdString();
    });

}  // namespace
