// The recording picker through its real window, on a received database, and
// the whole record-view receive through it against the simulated telephone.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include "TransferWindowTest.h"
#include "database/Dbmanage.h"
#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitSearch.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "transfer/ExportRecList.h"

namespace {

const QString kNothingFound = QStringLiteral("查询结果不存在！ ");

// Fixture that gives each test a fresh picker window on top of the base fixture's main window,
// simulated telephone and recorded message boxes.
class Picker : public TransferWindowTest {
protected:
    void SetUp() override {
        TransferWindowTest::SetUp();
        // The global ExportRec is pointed at this picker, so code that reaches the picker through
        // that global finds the one under test.
        picker_ = std::make_unique<TExportRec>();
        ExportRec = picker_.get();
    }
    void TearDown() override {
        // The picker goes, and the global is cleared, before the base fixture tears down, so
        // nothing reaches a destroyed picker through ExportRec.
        picker_.reset();
        ExportRec = nullptr;
        TransferWindowTest::TearDown();
    }
    // The state after a database receive in the record view: the received
    // database is the current one and the picker shows its recordings.
    void showOnReceived(const QString& extraSql = QString()) {
        serveRecordsWithRecordings();
        // QFile::copy does not overwrite, so the received database must not exist yet; the
        // assertion stops the test if it does.
        ASSERT_TRUE(QFile::copy(folder.file("phone.db"), receivedDb()));
        // Extra rows go into the received copy only, and before it is opened, so the picker lists
        // them from its first showing.
        if (!extraSql.isEmpty()) sqliteExec(receivedDb(), extraSql);
        // Closing and reopening on the received file makes it the current database, which is where
        // the picker reads its recordings.
        main_->CloseDatabase();
        main_->CurrentDbFile = receivedDb();
        main_->OpenDatabase();
        picker_->show();
    }
    // Row 0 of the grid holds the headers and column 0 holds the ticks.
    platform::StringGrid& grid() const { return *picker_->grid(); }
    // The header row is dropped, so index i of the result is grid row i + 1.
    QStringList column(int col) const {
        QStringList cells = grid().colTexts(col);
        cells.removeFirst();
        return cells;
    }
    // A tick cell reads "0" or "1", or stays empty for a row that cannot be ticked.
    QString tick(int row) const { return grid().cell(0, row); }
    // The grid counts its header as row 0 while the view's model starts at the data, so grid row 1
    // is model row 0; clickCell(0, 2) hits model index (1, 0).
    QPoint cellCentre(int col, int gridRow) const {
        auto* view = picker_->strngrdRecLst;
        return view->visualRect(view->model()->index(gridRow - 1, col)).center();
    }
    void clickCell(int col, int gridRow) {
        // The click goes to the viewport, which is where an item view receives its mouse events.
        QTest::mouseClick(picker_->strngrdRecLst->viewport(), Qt::LeftButton, {},
                          cellCentre(col, gridRow));
    }
    QString count() const { return picker_->lblCount->text(); }

    std::unique_ptr<TExportRec> picker_;
};

TEST_F(Picker, ShowsEveryRecordingWithTheFolderInAHiddenColumn) {
    showOnReceived();
    // mid(1) skips the tick column's header.
    EXPECT_EQ(grid().rowTexts(0).mid(1), (QStringList{"姓名", "电话号码", "状态", "录音时间",
                                                      "录音时长", "备注", "录音文件名", "ID", ""}));
    // Column 9 holds each recording's folder, kept in the grid but not shown.
    EXPECT_TRUE(picker_->strngrdRecLst->isColumnHidden(9));
    // One header row and four recordings.
    ASSERT_EQ(grid().rowCount(), 5);
    // The file name column shows the path below its folder, and the folder sits in the hidden
    // column 9.
    EXPECT_EQ(grid().rowTexts(1),
              (QStringList{"0", "李四", "1002", "已拨电话", "2026-12-01 11:00:00", "25", "",
                           "day1/b.spx", "2", "/data/local/record/"}));
    EXPECT_EQ(grid().rowTexts(4).mid(3, 7),
              (QStringList{"本地录音", "2026-12-02 09:00:00", "12", "0", "lw/m1.spx", "1",
                           "/mnt/mmc/record/"}));
    EXPECT_EQ(count(), QStringLiteral("已选择 0/4 条"));
    EXPECT_EQ(picker_->lblRes->text(), QStringLiteral("全部内容"));
    // The main window stays disabled while the picker shows.
    EXPECT_FALSE(main_->isEnabled());
    // 3 is the same preset the All filter button sets.
    EXPECT_EQ(picker_->RangePreset(), 3);
}

// A recording's time and file name, as the telephone names them, show whole.
TEST_F(Picker, TheLongestOrdinaryValuesShowWhole) {
    // Every VoiceRecord row gets the longest file name and time, so each row tests the widths.
    showOnReceived(
        "UPDATE VoiceRecord SET VRec_RecFile = '/data/local/record/20261120/rec0001.spx', "
        "VRec_RecDate = '2026-11-20 23:59:59'");
    auto* view = picker_->strngrdRecLst;
    const QFontMetrics font(view->font());
    // Text in an item view keeps this margin on each side.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // Column 4 holds the time and column 7 the file name.
    for (const int col : {4, 7}) {
        int widest = 0;
        // Data starts at grid row 1; row 0 is the header.
        for (int row = 1; row < grid().rowCount(); ++row)
            widest = std::max(widest, font.horizontalAdvance(grid().cell(col, row)));
        // An empty column would pass the width check with any width.
        ASSERT_GT(widest, 0);
        EXPECT_GE(view->columnWidth(col), widest + 2 * margin) << grid().cell(col, 0).toStdString();
    }
    // The folder prefix is taken off, and the date folder below it stays in the name.
    EXPECT_TRUE(column(7).contains("20261120/rec0001.spx")) << column(7).join(' ').toStdString();
}

TEST_F(Picker, TicksToggleByClickAndBySpaceOnly) {
    showOnReceived();
    // A click on the tick column toggles that row.
    clickCell(0, 1);
    EXPECT_EQ(tick(1), "1");
    // After a click the label has no space after its prefix, unlike the text the buttons set; both
    // forms are pinned as they are.
    EXPECT_EQ(count(), QStringLiteral("已选择1/4 条"));
    // Model row 2 is grid row 3, which Space then ticks.
    picker_->strngrdRecLst->setCurrentIndex(picker_->strngrdRecLst->model()->index(2, 0));
    QTest::keyClick(picker_->strngrdRecLst, Qt::Key_Space);
    EXPECT_EQ(tick(3), "1");
    // A click outside column 0 changes no tick.
    clickCell(3, 2);
    EXPECT_EQ(tick(2), "0");
    clickCell(0, 1);
    EXPECT_EQ(tick(1), "0");
    EXPECT_EQ(count(), QStringLiteral("已选择1/4 条"));
    // The fetch window's total follows the tick count.
    EXPECT_EQ(frmCom->FetchTotal, 1);
}

TEST_F(Picker, AllInvertAndNone) {
    showOnReceived();
    // A second All click leaves every row ticked; All does not toggle.
    picker_->btnAll->click();
    picker_->btnAll->click();
    EXPECT_EQ(count(), QStringLiteral("已选择 4/4 条"));
    // With all ticked, this click unticks row 2, so the invert leaves only row 2 ticked.
    clickCell(0, 2);
    picker_->btnIns->click();
    EXPECT_EQ(column(0), (QStringList{"0", "1", "0", "0"}));
    EXPECT_EQ(count(), QStringLiteral("已选择 1/4 条"));
    EXPECT_EQ(frmCom->FetchTotal, 1);
    picker_->btnUn->click();
    EXPECT_EQ(count(), QStringLiteral("已选择 0/4 条"));
    EXPECT_EQ(frmCom->FetchTotal, 0);
}

// Any header cell sorts: durations and ids as numbers, the rest as text; one
// direction for every column, ascending first and turned after each sort.
TEST_F(Picker, AHeaderClickSortsByThatColumn) {
    // Two more LeaveWord rows give six recordings; durations 100 and 9 order differently as
    // numbers than as text.
    showOnReceived(
        "INSERT INTO LeaveWord VALUES (10, '/mnt/mmc/record/lw/m10.spx', 't', "
        "'2026-12-02 11:00:00', 100, 0);"
        "INSERT INTO LeaveWord VALUES (9, '/mnt/mmc/record/lw/m9.spx', 't', "
        "'2026-12-02 12:00:00', 9, 0);");
    ASSERT_EQ(grid().rowCount(), 7);
    QHeaderView* header = picker_->strngrdRecLst->horizontalHeader();
    const auto clickHeader = [header](int col) {
        // The click lands in the middle of the section, inside the header's viewport.
        const int x = header->sectionViewportPosition(col) + header->sectionSize(col) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    struct Step {
        int col;
        QStringList cells;
    };
    // One direction is shared by all columns and turns after every click: column 5 ascending puts
    // 9 before 12 and 100 last; column 8 then comes out descending; column 2 comes out ascending
    // with the empty numbers first, then descending.
    const Step steps[] = {
        {5, {"8", "9", "12", "20", "25", "100"}},
        {8, {"10", "9", "2", "2", "1", "1"}},
        {2, {"", "", "", "", "1001", "1002"}},
        {2, {"1002", "1001", "", "", "", ""}},
    };
    for (const Step& step : steps) {
        clickHeader(step.col);
        EXPECT_EQ(column(step.col), step.cells) << "column " << step.col;
    }
    // Rows move whole, the hidden folder with them.
    clickHeader(5);
    EXPECT_EQ(grid().rowTexts(6).mid(5),
              (QStringList{"100", "0", "lw/m10.spx", "10", "/mnt/mmc/record/"}));

    // The tick column's header: unticked rows first, then ticked ones.
    clickCell(0, 1);
    // By the shared direction this sixth click is descending, so the ticked row comes first; the
    // next click turns it.
    clickHeader(0);
    EXPECT_EQ(column(0), (QStringList{"1", "0", "0", "0", "0", "0"}));
    clickHeader(0);
    EXPECT_EQ(column(0), (QStringList{"0", "0", "0", "0", "0", "1"}));
    // Sorting keeps each tick with its row, and the count with it.
    EXPECT_EQ(count(), QStringLiteral("已选择1/6 条"));
}

// button is a pointer to the picker's member, so one table names which button each case clicks;
// ids are column 8 after the click, title is lblRes, and preset is RangePreset.
struct FilterCase {
    const char* name;
    QPushButton* TExportRec::*button;
    QStringList ids;
    QString title;
    int preset;
};
// Lets gtest print a case by its name.
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class PickerFilter : public Picker, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PickerFilter, ShowsItsRowsAndTitle) {
    showOnReceived();
    // Ticking all first shows, at the TickedCount check, that a filter clears the ticks.
    picker_->btnAll->click();
    (picker_.get()->*GetParam().button)->click();
    EXPECT_EQ(column(8), GetParam().ids);
    EXPECT_EQ(picker_->lblRes->text(), GetParam().title);
    EXPECT_EQ(picker_->RangePreset(), GetParam().preset);
    EXPECT_EQ(picker_->TickedCount(), 0);
    EXPECT_TRUE(messages.boxes.isEmpty());
    // An empty result keeps the count label as it was.
    if (GetParam().ids.isEmpty()) {
        EXPECT_EQ(count(), QStringLiteral("已选择 4/4 条"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PickerFilter,
    ::testing::Values(FilterCase{"All", &TExportRec::btnAllS, {"2", "1", "1", "2"}, "全部内容", 3},
                      FilterCase{"Answered", &TExportRec::ReciveBtn, {"1"}, "已接全部内容", 0},
                      FilterCase{"Dialled", &TExportRec::DialedBtn, {"2"}, "已拨全部内容", 1},
                      FilterCase{"Missed", &TExportRec::UnlistenBtn, {}, "未接全部内容", 2},
                      FilterCase{"Local", &TExportRec::LcoalBtn, {"2", "1"}, "本地全部内容", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Picker, SearchesShowTheirResultAndSayWhenNothingIsFound) {
    showOnReceived();
    picker_->Search("1001", "", false, false, "已接", "", "", "", "");
    EXPECT_EQ(column(8), QStringList{"1"});
    EXPECT_EQ(picker_->lblRes->text(), QStringLiteral("查询结果"));
    // The true third argument with the range 所有 widens the one row to three.
    picker_->Search("1001", "", true, false, "所有", "", "", "", "");
    EXPECT_EQ(column(8), (QStringList{"2", "2", "1"}));
    // A "%" key over one day's dates, with the local range, lists both local rows.
    picker_->Search("%", "", false, true, "本地", "23:59", "00:00", "2026-12-02", "2026-12-02");
    EXPECT_EQ(column(8), (QStringList{"1", "2"}));
    EXPECT_TRUE(messages.boxes.isEmpty());

    // Each of the two searches that find nothing adds one box.
    picker_->Search("nobody", "", false, false, "所有", "", "", "", "");
    picker_->Search("nobody", "", false, false, "所有", "", "", "", "");
    // The Missed filter also finds nothing but adds no box, so only the two searches are told.
    picker_->UnlistenBtn->click();
    EXPECT_EQ(texts(), (QStringList{kNothingFound, kNothingFound}));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("提醒"));
}

TEST_F(Picker, TheSearchButtonOpensTheDialogWhoseSearchFillsTheList) {
    showOnReceived();
    TSearchPanel panel;
    // The global SearchPanel lets btnSearch find this panel; it is cleared before the panel leaves
    // scope.
    SearchPanel = &panel;
    // The filter chosen first is what the panel's range shows when it opens.
    picker_->DialedBtn->click();
    picker_->btnSearch->click();
    EXPECT_TRUE(panel.isVisible());
    // The picker stays disabled while the search panel shows.
    EXPECT_FALSE(picker_->isEnabled());
    EXPECT_EQ(panel.cbbRange->currentText(), QStringLiteral("已拨"));
    panel.cbbRange->setCurrentText(QStringLiteral("已接"));
    panel.edtKey1->setText(QStringLiteral("1001"));
    panel.btnSearch->click();
    SearchPanel = nullptr;
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(picker_->isEnabled());
    EXPECT_EQ(column(8), QStringList{"1"});
    EXPECT_EQ(picker_->lblRes->text(), QStringLiteral("查询结果"));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(Picker, NothingTickedIsRefused) {
    showOnReceived();
    picker_->btnExport->click();
    EXPECT_EQ(texts(), QStringList{"请选择要导入的录音记录！"});
    // No list file is written for an empty selection.
    EXPECT_FALSE(QFileInfo::exists(main_->UserDir + "record.lst"));
    EXPECT_TRUE(picker_->isVisible());
    EXPECT_FALSE(com_->isVisible());
}

TEST_F(Picker, ARecordingTheFetchWouldRefuseCannotBeTicked) {
    // One VoiceRecord path leads out of the recordings folder through "..", and one LeaveWord path
    // lies under neither folder.
    showOnReceived(
        "INSERT INTO VoiceRecord VALUES (9, 1, '/mnt/mmc/record/../../x', 'd', 1, 0, '');"
        "INSERT INTO LeaveWord VALUES (9, 'record/y', 't', 'd', 1, 0);");
    ASSERT_EQ(grid().rowCount(), 7);
    EXPECT_EQ(grid().cell(7, 1), "../../x");
    EXPECT_EQ(grid().cell(7, 4), "record/y");
    // Row 1 is the refused one: its tick stays empty under a click and under All, while All ticks
    // the other five.
    clickCell(0, 1);
    picker_->btnAll->click();
    // A path outside the telephone's folders is fetched whole: only the one
    // leading out of the recordings folder is refused.
    EXPECT_EQ(column(0), (QStringList{"", "1", "1", "1", "1", "1"}));
    EXPECT_EQ(count(), QStringLiteral("已选择 5/6 条"));
}

// ---------------------------------------------------------------- whole road

class PickerRoad : public Picker {
protected:
    // OK is queued for the question of whether to go on with recordings, so the receive goes on
    // into the picker.
    void receiveAndPick() {
        serveRecordsWithRecordings();
        messages.answer(platform::IDOK);
        main_->RecReciveBtn->click();
        ASSERT_TRUE(pumpUntil([this] { return picker_->isVisible(); }));
        EXPECT_EQ(texts(), QStringList{"通话录已导入，是否继续导入录音文件"});
        // While the picker shows, the received database is the current one.
        EXPECT_EQ(main_->CurrentDbFile, receivedDb());
    }
    // Calls are in with no recording flag, no recording rows are merged, the received file is
    // gone, and the user's database and main window are back.
    void expectCallsWithoutRecordings() {
        EXPECT_EQ(userRows("SELECT CRec_Name, CRec_RecFile FROM CallRecord ORDER BY CRec_Id"),
                  (QStringList{"张三|0", "李四|0", "王五|0"}));
        EXPECT_TRUE(userRows("SELECT * FROM VoiceRecord").isEmpty());
        EXPECT_TRUE(userRows("SELECT * FROM LeaveWord").isEmpty());
        EXPECT_FALSE(QFileInfo::exists(receivedDb()));
        EXPECT_EQ(main_->CurrentDbFile, userDb());
        EXPECT_TRUE(main_->isEnabled());
    }
};

TEST_F(PickerRoad, TheTickedRecordingsAreFetchedAndMerged) {
    receiveAndPick();
    // Grid rows 2 and 4, in the order the picker first lists them.
    clickCell(0, 2);
    clickCell(0, 4);
    picker_->btnExport->click();
    // Each ticked path is one line ended by CRLF, the last one included.
    EXPECT_EQ(readFileBytes(main_->UserDir + "record.lst"),
              (kCallRecordingA + "\r\n" + kVoiceMessage + "\r\n").toUtf8());
    EXPECT_FALSE(picker_->isVisible());
    EXPECT_TRUE(com_->isVisible());
    // Export hands over to the fetch window in its recordings mode.
    EXPECT_EQ(com_->Mode, TfrmCom::kFetchRecordings);
    ASSERT_TRUE(waitHidden());

    EXPECT_EQ(texts().size(), 1) << texts().join('\n').toStdString();
    EXPECT_EQ(readFileBytes(main_->RecordDir + "day1/a.spx"), recordingBytes(1));
    EXPECT_EQ(readFileBytes(main_->RecordDir + "lw/m1.spx"), recordingBytes(3));
    // The recording left unticked is never fetched.
    EXPECT_FALSE(QFileInfo::exists(main_->RecordDir + "day1/b.spx"));
    // Only the call whose recording came keeps its flag.
    EXPECT_EQ(userRows("SELECT CRec_Name, CRec_RecFile FROM CallRecord ORDER BY CRec_Id"),
              (QStringList{"张三|1", "李四|0", "王五|0"}));
    EXPECT_EQ(userRows("SELECT VRec_RecFile FROM VoiceRecord"), QStringList{kCallRecordingA});
    EXPECT_EQ(userRows("SELECT LW_RecFile FROM LeaveWord"), QStringList{kVoiceMessage});
    EXPECT_FALSE(QFileInfo::exists(receivedDb()));
    EXPECT_EQ(main_->CurrentDbFile, userDb());
    EXPECT_TRUE(main_->isEnabled());
}

TEST_F(PickerRoad, CancelGoesOnWithoutRecordings) {
    receiveAndPick();
    // Cancel and the close box end the same way.
    picker_->btnCancel->click();
    ASSERT_TRUE(waitHidden());
    expectCallsWithoutRecordings();
}

TEST_F(PickerRoad, TheCloseBoxGoesOnWithoutRecordings) {
    receiveAndPick();
    picker_->close();
    ASSERT_TRUE(waitHidden());
    expectCallsWithoutRecordings();
}

}  // namespace
