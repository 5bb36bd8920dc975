// The card and staff search and the record search bar through the real main
// window on a user database, and the record search dialog's checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include "platform/MessageService.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "shell/UnitCardSearch.h"
#include "shell/UnitSearch.h"
#include "support/MainWindowFixture.h"

namespace {

// Compared in full, including the trailing blank.
const QString kNothingFound = QStringLiteral("查询结果不存在！ ");

class SearchWindow : public LoggedInWindow {
protected:
    // Group 1 holds cards 1 to 4 in that order, and card 4 has no name. Department 7 holds staff
    // 20 and 21, and only staff 20 has 8888 as its second phone. Calls 2 and 3 have direction 1,
    // and recordings 1 and 2 refer to calls 1 and 2.
    void SetUp() override {
        LoggedInWindow::SetUp();
        // A fresh card search dialog for each test, deleted and cleared in TearDown.
        CardSearch = new TCardSearch();
        // 张王 holds the bytes of 磐 across its two characters.
        addGroup(1, "0", "朋友");
        seed(
            "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Email, BC_Order, BC_Status) "
            "VALUES (1, 1, '张三', 'z@a', 1, 0), (2, 1, '王五', 'w@a', 2, 0), "
            "(3, 1, '张王', NULL, 3, 0), (4, 1, NULL, NULL, 4, 0);");
        addDepartment(7, 0, 0, "总部");
        seed(
            "INSERT INTO Staff (SC_Id, Dep_Id, SC_Name, SC_Phone2, SC_Order, SC_Stat) VALUES "
            "(20, 7, '赵六', '8888', 1, 0), (21, 7, '赵七', NULL, 2, 0);");
        seed(
            "INSERT INTO CallRecord VALUES (1, 0, '', '张三', '1380001', '2024-01-01 10:00:00', "
            "30, 0, 0), (2, 1, '', '王五', '1390002', '2024-01-02 10:00:00', 30, 0, 0), "
            "(3, 1, '', '张王', '1500003', '2024-01-03 10:00:00', 30, 0, 0);"
            "INSERT INTO VoiceRecord VALUES "
            "(1, 1, '/mnt/mmc/record/2017/05/rec01.spx', '2024-01-01 10:00:00', 30, 0, '客户'), "
            "(2, 2, '/mnt/mmc/record/b.spx', '2024-01-02 10:00:00', 40, 0, NULL);"
            "INSERT INTO LeaveWord VALUES (1, '/data/local/record/1.spx', '留言张', "
            "'2024-01-01 09:00:00', 12, 0);");
    }
    void TearDown() override {
        // Deleted before the base teardown, in the reverse order of SetUp.
        delete CardSearch;
        CardSearch = nullptr;
        LoggedInWindow::TearDown();
    }
    const platform::StringGrid& list() const { return *main_->sgList->grid(); }
    // The list's data rows in one column.
    QStringList column(int col) const {
        // Row 0 holds the captions and is dropped. For the same reason, rowCount is one more than
        // the number of data rows: 5 for the four cards of group 1.
        QStringList cells = list().colTexts(col);
        cells.removeFirst();
        return cells;
    }
    void openCardSearch(int node) {
        // The selected node decides the range the dialog presets: node 1 gives the cards and node
        // 3 the staff in the tests below.
        main_->ShowCardView();
        selectIndex(node);
        main_->SearchBtn->click();
    }
    void searchCards(const QString& keyword1, const QString& keyword2 = QString()) {
        CardSearch->KeyOne->setText(keyword1);
        CardSearch->KeyTwo->setText(keyword2);
        CardSearch->CardSearchBtn->click();
    }
    void selectRecords(int node) {
        main_->ShowRecordView();
        selectIndex(node);
    }
    void changeStatusCaption(const QString& caption) const {
        // Saved and loaded again, so the next search meets the new caption in the loaded settings.
        ParamL->CardGroupLabel.Stat = caption;
        ParamL->Save();
        ParamL->Load();
    }
};

// The keyword is trimmed, and the dialog disables the main window while it shows and enables it
// again on search. Results follow the card order: 张三 and 张王, not 王五 or the nameless card 4. The
// first result also fills the edit grid, and no card.rst is left behind.
TEST_F(SearchWindow, CardSearchShowsTheCardsHoldingTheKeywordAndNoOthers) {
    openCardSearch(1);
    ASSERT_TRUE(CardSearch->isVisible());
    EXPECT_FALSE(main_->isEnabled());
    EXPECT_EQ(CardSearch->CardCB->currentText(), QStringLiteral("名片管理"));
    searchCards(QStringLiteral("  张 "));
    EXPECT_FALSE(CardSearch->isVisible());
    EXPECT_TRUE(main_->isEnabled());
    EXPECT_EQ(column(1), (QStringList{"张三", "张王"}));
    EXPECT_EQ(main_->sgEdit->grid()->cell(1, 1), QStringLiteral("张三"));
    EXPECT_FALSE(cached("card.rst"));
    EXPECT_TRUE(messages.boxes.isEmpty());
    // Selecting the node again brings its own list back.
    selectIndex(0);
    selectIndex(1);
    // Five rows, the captions and the four cards of group 1, so the search result is gone.
    EXPECT_EQ(list().rowCount(), 5);
}

TEST_F(SearchWindow, InvertedCardSearchFindsEveryOtherCardThoseWithoutTextToo) {
    openCardSearch(1);
    CardSearch->InvertedCHK->setChecked(true);
    searchCards(QStringLiteral("张"));
    // Card 4 has no name and shows a single blank in column 1; column 20 carries its id value 4,
    // as it carries 2 for 王五.
    EXPECT_EQ(column(1), (QStringList{"王五", " "}));
    EXPECT_EQ(column(20), (QStringList{"2", "4"}));
}

TEST_F(SearchWindow, StaffSearchFromADepartmentFindsKeywordTwoInTheSecondPhone) {
    openCardSearch(3);
    EXPECT_EQ(CardSearch->CardCB->currentText(), QStringLiteral("内部通讯"));
    // Staff 20 holds 8888 in its second phone; staff 21 has no second phone and is left out.
    searchCards(QStringLiteral("赵"), QStringLiteral("8888"));
    EXPECT_EQ(column(0), QStringList{"赵六"});
    EXPECT_FALSE(cached("dep.rst"));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(SearchWindow, BothKeywordsEmptyAreRefusedAndTheDialogStays) {
    openCardSearch(1);
    // Blanks and a tab count as empty, so both keywords are empty.
    searchCards(QStringLiteral("  "), QStringLiteral("\t"));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("关键字至少有一个不为空"));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("提醒"));
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONINFORMATION);
    EXPECT_TRUE(CardSearch->isVisible());
    EXPECT_FALSE(main_->isEnabled());
    // The main window stays disabled until the dialog is cancelled.
    CardSearch->CardCancelBtn->click();
    EXPECT_TRUE(main_->isEnabled());
}

TEST_F(SearchWindow, NoMatchSaysSoAndLeavesTheEmptyLayout) {
    openCardSearch(1);
    searchCards(QStringLiteral("磐"));
    EXPECT_EQ(messages.texts(), QStringList{kNothingFound});
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("提醒"));
    // The empty layout is the caption row plus one row without text.
    EXPECT_EQ(list().rowCount(), 2);
    EXPECT_EQ(list().rowTexts(1).join(""), "");
}

TEST_F(SearchWindow, AResultRowWithAnEmptyStatusCellIsLeftOut) {
    // The status caption named in the settings is that of the e-mail column.
    changeStatusCaption(QStringLiteral("电子邮件"));
    openCardSearch(1);
    searchCards(QStringLiteral("张"));
    // Card 3 has no e-mail, so its empty status cell drops it and only 张三 remains.
    EXPECT_EQ(column(1), QStringList{"张三"});
}

TEST_F(SearchWindow, WithoutAStatusColumnTheSearchEndsQuietlyAndLeavesNoFile) {
    // A caption that no column of the list carries.
    changeStatusCaption(QStringLiteral("卡状态"));
    openCardSearch(1);
    searchCards(QStringLiteral("张"));
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_FALSE(cached("card.rst"));
    EXPECT_EQ(list().rowCount(), 2);
}

TEST_F(SearchWindow, UnsavedEditsAreAskedAboutBeforeTheListIsReplaced) {
    openCardSearch(1);
    // An enabled save button stands for unsaved edits.
    main_->tlbEditSave->setEnabled(true);
    searchCards(QStringLiteral("张"));  // answered No: the edits go, the search too
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("名片已经修改，要保存吗？")});
    // Still the captions and the four cards: the list is not replaced.
    EXPECT_EQ(list().rowCount(), 5);
}

// ---------------------------------------------------------------- record search bar

TEST_F(SearchWindow, RecordingsFoundByChineseNameKeepTheirSubFolders) {
    // Node 4 lists the recordings. The trimmed name matches through call 1, 张三.
    selectRecords(4);
    main_->NameEdt->setText(QStringLiteral(" 张 "));
    main_->RecordSearchBtn->click();
    EXPECT_EQ(column(0), QStringList{"1"});
    // Column 7 shows the path without its /mnt/mmc/record/ prefix but keeps the 2017/05
    // sub-folders.
    EXPECT_EQ(column(7), QStringList{"2017/05/rec01.spx"});
    EXPECT_FALSE(cached("Record.rst"));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(SearchWindow, InvertedCallSearchUnderACategoryStaysInIt) {
    selectRecords(3);  // dialled calls
    main_->NameEdt->setText(QStringLiteral("张"));
    main_->InvertedCHK->setChecked(true);
    // Calls 2 and 3 are dialled. The inverted 张 leaves out 张王 (call 3) and keeps call 2.
    main_->RecordSearchBtn->click();
    EXPECT_EQ(column(0), QStringList{"2"});
    EXPECT_FALSE(cached("Thjl.rst"));
}

// A keyword holding a character the stored texts cannot hold (they are
// GBK) finds nothing: not the texts that hold a "?" in its place.
TEST_F(SearchWindow, AKeywordOutsideTheStoredCharactersFindsNothing) {
    // Each table gets a row whose text is a literal question mark.
    seed(
        "INSERT INTO CallRecord VALUES (4, 0, '', '?', '1600004', '2024-01-04 10:00:00', 30, 0, "
        "0);"
        "INSERT INTO LeaveWord VALUES (2, '/data/local/record/2.spx', '?', '2024-01-02 09:00:00', "
        "12, 0);"
        "INSERT INTO BusinessCard (BC_Id, Grp_Id, BC_Name, BC_Order, BC_Status) VALUES "
        "(5, 1, '?', 5, 0);");
    struct Search {
        int node;  // 0 calls, 8 local recordings, -1 cards
        const char* keyword;
        bool found;
    };
    // A literal ? finds those rows. An emoji or a character outside the basic plane, alone or
    // after a plain letter, must give the nothing-found message instead.
    const Search searches[] = {{0, "?", true},   {0, "😀", false},  {0, "a𠀀", false},
                               {8, "?", true},   {8, "😀", false},  {-1, "?", true},
                               {-1, "😀", false}, {-1, "𠀀", false}};
    for (const Search& s : searches) {
        // Cleared so that each search is judged on its own boxes only.
        messages.boxes.clear();
        const QString keyword = QString::fromUtf8(s.keyword);
        if (s.node < 0) {
            openCardSearch(1);
            searchCards(keyword);
        } else {
            selectRecords(s.node);
            main_->NameEdt->setText(keyword);
            main_->RecordSearchBtn->click();
        }
        const QStringList expected = s.found ? QStringList() : QStringList{kNothingFound};
        EXPECT_EQ(messages.texts(), expected) << s.node << " " << s.keyword;
    }
}

TEST_F(SearchWindow, TheWindowExcludesItsStart) {
    selectRecords(0);
    main_->RecStartDate->setDate(QDate(2024, 1, 2));
    main_->RecStartTime->setTime(QTime(10, 0));
    main_->RecordSearchBtn->click();
    EXPECT_EQ(column(0), (QStringList{"3", "2"}));  // "…10:00:00" lies after "…10:00"
    // With start and stop both at 2024-01-03 10:00, the window is empty: call 3, stored with
    // seconds, lies after the stop in the same way, so nothing is found.
    main_->RecStartDate->setDate(QDate(2024, 1, 3));
    main_->RecStopDate->setDate(QDate(2024, 1, 3));
    main_->RecStopTime->setTime(QTime(10, 0));
    main_->RecordSearchBtn->click();
    EXPECT_EQ(messages.texts(), QStringList{kNothingFound});
}

TEST_F(SearchWindow, LocalRecordingsIgnorePhoneAndNote) {
    // Node 8 lists the local recordings.
    selectRecords(8);
    main_->PhoneEdt->setText("999");
    main_->NoteEdt->setText("zz");
    main_->RecordSearchBtn->click();
    EXPECT_EQ(column(1), QStringList{"留言张"});
    // Column 4 shows the file name without its folder.
    EXPECT_EQ(column(4), QStringList{"1.spx"});
    EXPECT_FALSE(cached("Local.rst"));
}

// Local recordings are found newest first, as the other record views list.
TEST_F(SearchWindow, LocalRecordingsAreFoundByDescendingId) {
    // Ids 3 and 2 are inserted in that order, so the result order has to come from the statement
    // and not from the table.
    seed(
        "INSERT INTO LeaveWord VALUES (3, '/data/local/record/3.spx', '留言李', "
        "'2024-01-03 09:00:00', 12, 0), (2, '/data/local/record/2.spx', '留言王', "
        "'2024-01-02 09:00:00', 12, 0);");
    selectRecords(8);
    main_->RecordSearchBtn->click();
    EXPECT_EQ(column(0), (QStringList{"3", "2", "1"}));
}

TEST_F(SearchWindow, ADurationThatIsNoNumberFindsNothing) {
    selectRecords(4);
    // An empty duration is no number, so no statement is built.
    main_->TimeLastEdt->clear();
    main_->RecordSearchBtn->click();
    EXPECT_EQ(messages.texts(), QStringList{kNothingFound});
    // The empty layout remains: the caption row plus one blank row.
    EXPECT_EQ(list().rowCount(), 2);
    EXPECT_EQ(list().rowTexts(1).join(""), "");
}

TEST_F(SearchWindow, TheRecordSearchWaitsWhileThePlayerShows) {
    selectRecords(4);
    // Assigned to the global player pointer and shown before the search.
    RecordPlayer = new TRecordPlayer();
    RecordPlayer->show();
    main_->NameEdt->setText(QStringLiteral("张"));
    main_->RecordSearchBtn->click();
    // Both recordings of node 4 stay listed, not only recording 1, which 张 finds when the player
    // is not shown.
    EXPECT_EQ(column(0), (QStringList{"2", "1"}));
}

// ---------------------------------------------------------------- record search dialog

struct WindowCase {
    const char* name;
    // Set on the date and time pickers as the search window.
    QDateTime start;
    QDateTime stop;
    const char* message;  // empty: the search is handed over
    QDateTime stopAfter;  // the stop pickers afterwards
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

// Day day of April 2012 at hour:00; for example, at(23, 18) is 2012-04-23 18:00.
QDateTime at(int day, int hour) {
    return QDateTime(QDate(2012, 4, day), QTime(hour, 0));
}

class SearchPanelWindow : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        // Range 2 is preset, and each search handed over is appended to handed.
        panel.ShowFor(2, &requester, [this](const RecordSearchValues& v) { handed.append(v); });
    }
    void setWindow(const QDateTime& start, const QDateTime& stop) {
        panel.dtpStartDate->setDate(start.date());
        panel.dtpStartTime->setTime(start.time());
        panel.dtpStopDate->setDate(stop.date());
        panel.dtpStopTime->setTime(stop.time());
    }

    // Declared before the panel, so it is built first and destroyed last.
    ScopedScriptedMessages messages;
    QWidget requester;
    TSearchPanel panel;
    QList<RecordSearchValues> handed;
};

TEST_P(SearchPanelWindow, StopBeforeStartIsRefusedAndReset) {
    const WindowCase& c = GetParam();
    panel.edtKey1->setText("a");
    // The window is read only when the date-time search is checked.
    panel.chkTimeSearch->setChecked(true);
    setWindow(c.start, c.stop);
    panel.btnSearch->click();
    const QString message = QString::fromUtf8(c.message);
    // A refused stop day is reset to the start day, keeping its time: at(22, 19) becomes at(23,
    // 19). A refused stop time on the start day is reset to the start time.
    EXPECT_EQ(QDateTime(panel.dtpStopDate->date(), panel.dtpStopTime->time()), c.stopAfter);
    if (message.isEmpty()) {
        EXPECT_TRUE(messages.boxes.isEmpty());
        ASSERT_EQ(handed.size(), 1);
        // The handed dates and times are texts in yyyy-MM-dd and HH:mm form.
        EXPECT_EQ(handed[0].startDate + ' ' + handed[0].startTime,
                  c.start.toString("yyyy-MM-dd HH:mm"));
        EXPECT_EQ(handed[0].stopDate + ' ' + handed[0].stopTime,
                  c.stop.toString("yyyy-MM-dd HH:mm"));
        EXPECT_FALSE(panel.isVisible());
        return;
    }
    EXPECT_EQ(messages.texts(), QStringList{message});
    // Boxes from this dialog carry the application name as their caption.
    EXPECT_EQ(messages.boxes[0].caption, QApplication::applicationName());
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(requester.isEnabled());
}

// The day is compared first, so a later day with an earlier hour is accepted, and a start and stop
// in the same minute are allowed.
INSTANTIATE_TEST_SUITE_P(
    Windows, SearchPanelWindow,
    ::testing::Values(WindowCase{"StopDayBeforeStartDay", at(23, 18), at(22, 19),
                                 "请输入正确的日期格式", at(23, 19)},
                      WindowCase{"SameDayStopTimeBeforeStart", at(23, 18), at(23, 17),
                                 "请输入正确的时间格式", at(23, 18)},
                      WindowCase{"LaterDayEarlierTime", at(23, 18), at(24, 17), "", at(24, 17)},
                      WindowCase{"SameMinute", at(23, 18), at(23, 18), "", at(23, 18)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchPanelWindow, BothKeywordsEmptyAreRefused) {
    // Keyword one holds only a blank and keyword two is empty.
    panel.edtKey1->setText(" ");
    panel.btnSearch->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("至少有一个关键字不为空")});
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(SearchPanelWindow, ShowsThePresetRangeAndHandsTheSearchOver) {
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(requester.isEnabled());
    // Range 2, as passed to ShowFor, is shown as 未接.
    EXPECT_EQ(panel.cbbRange->currentText(), QStringLiteral("未接"));
    EXPECT_EQ(panel.dtpStopDate->date(), QDate::currentDate());
    // Trimmed to 张 when the search is handed over.
    panel.edtKey2->setText(QStringLiteral(" 张 "));
    // With this box checked the search is handed over as inverted.
    panel.chkOtherSearch->setChecked(true);
    panel.btnSearch->click();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(requester.isEnabled());
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].keyword1, "");
    EXPECT_EQ(handed[0].keyword2, QStringLiteral("张"));
    EXPECT_EQ(handed[0].range, QStringLiteral("未接"));
    EXPECT_TRUE(handed[0].inverted);
    EXPECT_FALSE(handed[0].dated);
    EXPECT_EQ(handed[0].startDate, "");  // not read without the date-time search
    EXPECT_TRUE(messages.boxes.isEmpty());
}

}  // namespace
