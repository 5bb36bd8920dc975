// The list keeps the user's place on the screen when its rows are read anew.
#include <QScrollBar>

#include "editing/EditingFixture.h"

namespace {

// Forty-five recordings of one call, ids 45 down to 1 in rows 1 to 45.
class ScreenPlace : public EditingWindow {
protected:
    void SetUp() override {
        EditingWindow::SetUp();
        seed(
            "INSERT INTO CallRecord VALUES (1, 1, 1, '张三', '8001', '2024-01-01 10:00:00', 30, "
            "0, 0)");
        for (int id = 1; id <= 45; ++id) addRecording(id, 1);
        main_->LoadRecordTree();
        selectNode(QStringLiteral("通话录音管理"));
        ASSERT_EQ(list()->rowCount(), 46);
    }
    // The user steps the scroll bar down until `row` is the first one shown.
    void scrollTo(int row) const {
        QScrollBar* bar = main_->sgList->verticalScrollBar();
        for (int step = 0; step < 100 && main_->sgList->topRow() < row; ++step)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        ASSERT_EQ(main_->sgList->topRow(), row);
    }
    QString currentId() const { return list()->cell(0, list()->row()).trimmed(); }
};

// 保存 on a row far down: the record stays current and the same rows show.
TEST_F(ScreenPlace, SaveKeepsTheFirstRowShown) {
    ASSERT_NO_FATAL_FAILURE(scrollTo(26));
    clickRow(30);
    ASSERT_EQ(main_->sgList->topRow(), 26);
    const QString id = currentId();
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("新备注")));
    click(main_->tlbEditSave);
    EXPECT_EQ(rows("SELECT VRec_Note FROM VoiceRecord WHERE VRec_Id = " + id),
              QStringList{QStringLiteral("新备注")});
    EXPECT_EQ(list()->row(), 30);
    EXPECT_EQ(currentId(), id);
    EXPECT_EQ(main_->sgList->topRow(), 26);
}

// A deletion above the screen's rows: the current record keeps its place on
// the screen, one row higher in the list.
TEST_F(ScreenPlace, ARecordMovedUpByAReloadKeepsItsPlaceOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(scrollTo(26));
    clickRow(30);
    const QString id = currentId();
    seed("DELETE FROM VoiceRecord WHERE VRec_Id = 45");  // row 1, gone elsewhere
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("新备注")));
    click(main_->tlbEditSave);
    EXPECT_EQ(currentId(), id);
    EXPECT_EQ(list()->row(), 29);
    EXPECT_EQ(main_->sgList->topRow(), 25);
}

}  // namespace
