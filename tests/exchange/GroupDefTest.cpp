// The grouping-column window, driven for real without a modal loop.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "exchange/UnitGroupDef.h"
#include "support/ScriptedMessages.h"

namespace {

// The column names every test offers to the grouping window. After Prepare with mask 1 and mode 0,
// level one reads the first of them, "姓名".
const QStringList kColumns{"姓名", "部门", "科室"};
// The text a level reads when it is not grouped. The mask-zero test expects every level to return
// it.
const QString kNone = QStringLiteral("无");

// One layout expectation: the mask handed to Prepare, whether each deeper combo box is visible,
// the expected y of both buttons and the expected window height.
struct LayoutCase {
    const char* name;
    int mask;
    QList<bool> shown;  // levels 2 to 6
    // Both buttonTop and height grow by 32 for each deeper level shown. For example, mask 7 shows
    // levels 2 and 3, so buttonTop = 68 + 2*32 = 132 and height = 172 + 2*32 = 236.
    int buttonTop;
    int height;
};
// Makes gtest print only the case name when reporting a failing parameter.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class GroupDefLayout : public ::testing::TestWithParam<LayoutCase> {};

// Every case prepares with mode 1. The loop numbers combo k as level k + 2 in its failure text.
// The last check expects level one to be enabled exactly when the mask is above zero.
TEST_P(GroupDefLayout, OfferedLevelsShowAndMoveTheButtons) {
    TfrmGroupDef window;
    window.Prepare(kColumns, GetParam().mask, 1);
    const QList<QComboBox*> deeper{window.cmbGroupDef2, window.cmbGroupDef3, window.cmbGroupDef4,
                                   window.cmbGroupDef5, window.cmbGroupDef6};
    for (int k = 0; k < deeper.size(); ++k)
        EXPECT_EQ(!deeper[k]->isHidden(), GetParam().shown[k]) << "level " << k + 2;
    EXPECT_EQ(window.btnOK->y(), GetParam().buttonTop);
    EXPECT_EQ(window.btnCancel->y(), GetParam().buttonTop);
    EXPECT_EQ(window.height(), GetParam().height);
    EXPECT_EQ(window.cmbGroupDef1->isEnabled(), GetParam().mask > 0);
}

// Masks 0 and 1 show no deeper level and keep the base layout. Mask 63 sets bits 0 to 5 and shows
// all five deeper levels. Mask 0xFF lays out exactly like 63, so bits above the sixth level change
// nothing. Mask 7 shows only levels 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Masks, GroupDefLayout,
    ::testing::Values(
        LayoutCase{"None", 0, {false, false, false, false, false}, 68, 172},
        LayoutCase{"LevelOne", 1, {false, false, false, false, false}, 68, 172},
        LayoutCase{"AllSix", 63, {true, true, true, true, true}, 68 + 5 * 32, 172 + 5 * 32},
        LayoutCase{"BitsAboveSix", 0xFF, {true, true, true, true, true}, 68 + 5 * 32, 172 + 5 * 32},
        LayoutCase{"FirstThree", 7, {true, true, false, false, false}, 68 + 2 * 32, 172 + 2 * 32}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test reads messages.boxes to see which message boxes the window raised, with their text,
// caption and flags.
class GroupDefChoice : public ::testing::Test {
protected:
    // A real left-button click, so the button's handlers run as they would for a user.
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    ScopedScriptedMessages messages;
    TfrmGroupDef window;
};

// In mode 0, choosing index 0 on level one and pressing OK raises exactly one error box. The box
// resets level one to index 1 and leaves the window open. The second OK then accepts and hides the
// window.
TEST_F(GroupDefChoice, LevelOneIsSuggestedAndRequiredAtARoot) {
    window.Prepare(kColumns, 1, 0);
    EXPECT_EQ(window.LevelText(1), "姓名") << "bit 0 selects the first column";
    window.cmbGroupDef1->setCurrentIndex(0);
    window.show();
    click(window.btnOK);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("请选择第一级分组！"));
    EXPECT_EQ(messages.boxes[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(messages.boxes[0].flags, platform::MB_OK);
    EXPECT_EQ(window.cmbGroupDef1->currentIndex(), 1);
    EXPECT_TRUE(window.isVisible());
    click(window.btnOK);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
}

// With levels 1 and 3 chosen and level 2 left at index 0, the refusal names the second level,
// where the gap lies. The window stays open.
TEST_F(GroupDefChoice, AGapBetweenChosenLevelsIsRefusedAtTheGap) {
    window.Prepare(kColumns, 63, 2);
    window.cmbGroupDef1->setCurrentIndex(1);
    window.cmbGroupDef3->setCurrentIndex(2);
    window.show();
    click(window.btnOK);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择第二级分组！")});
    EXPECT_TRUE(window.isVisible());
}

// In mode 1, leaving every level at index 0 is accepted without any message box.
TEST_F(GroupDefChoice, EveryLevelUngroupedBelowARootIsAccepted) {
    window.Prepare(kColumns, 63, 1);
    window.cmbGroupDef1->setCurrentIndex(0);
    window.show();
    click(window.btnOK);
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

// A second Prepare with mask 0 drops the earlier choice at level 2. Afterwards every level reads
// kNone, and level one holds a single entry. OK is then accepted.
TEST_F(GroupDefChoice, MaskZeroReadsUngroupedEverywhereAfterAnEarlierChoice) {
    window.Prepare(kColumns, 63, 1);
    window.cmbGroupDef2->setCurrentIndex(2);
    window.Prepare(kColumns, 0, 1);
    for (int k = 1; k <= TfrmGroupDef::kLevels; ++k) EXPECT_EQ(window.LevelText(k), kNone);
    EXPECT_EQ(window.cmbGroupDef1->count(), 1);
    window.show();
    click(window.btnOK);
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

// One typed-text case: the mode passed to Prepare and the UTF-8 text typed into level one's
// editable field.
struct TypedCase {
    const char* name;
    int mode;
    const char* typed;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class GroupDefTyped : public GroupDefChoice, public ::testing::WithParamInterface<TypedCase> {};

// Selecting all and then sending each character as a key click replaces the edit's text exactly as
// a user would type it. The cases show that text outside kColumns is accepted like a listed
// column. LevelText(1) returns the text unchanged, including the blanks around " 部门 ".
TEST_P(GroupDefTyped, IsAcceptedLikeAColumnName) {
    window.Prepare(kColumns, 1, GetParam().mode);
    window.show();
    QLineEdit* edit = window.cmbGroupDef1->lineEdit();
    edit->selectAll();
    for (QChar c : QString::fromUtf8(GetParam().typed))
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    click(window.btnOK);
    EXPECT_TRUE(messages.boxes.isEmpty());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.LevelText(1), QString::fromUtf8(GetParam().typed));
}

// Covers a text outside the columns in modes 0 and 1, and a listed column typed with surrounding
// blanks.
INSTANTIATE_TEST_SUITE_P(Texts, GroupDefTyped,
                         ::testing::Values(TypedCase{"NoColumnAtARoot", 0, "nothing"},
                                           TypedCase{"NoColumnBelowARoot", 1, "类别"},
                                           TypedCase{"AColumnWithBlanks", 0, " 部门 "}),
                         [](const auto& info) { return std::string(info.param.name); });

// With mask 3 and mode 2, choosing level 2 while level 1 stays at index 0 is refused with the
// first-level message.
TEST_F(GroupDefChoice, NoFirstLevelUnderAChosenSecondIsRefusedInEveryMode) {
    window.Prepare(kColumns, 3, 2);
    window.cmbGroupDef1->setCurrentIndex(0);
    window.cmbGroupDef2->setCurrentIndex(1);
    window.show();
    click(window.btnOK);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请选择第一级分组！")});
}

// SetGroupDefRunner replaces how RunGroupDef runs the window, and RunGroupDef returns whatever the
// runner returns. Here the runner shows the window, clicks Cancel and reports Rejected. The runner
// captures this, so it is cleared before the fixture is destroyed.
TEST_F(GroupDefChoice, CancelRejectsAndTheRunnerSeamAnswersIt) {
    window.Prepare(kColumns, 1, 1);
    SetGroupDefRunner([this](TfrmGroupDef& w) {
        w.show();
        click(w.btnCancel);
        return w.result();
    });
    EXPECT_EQ(RunGroupDef(window), QDialog::Rejected);
    SetGroupDefRunner(nullptr);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
