// Commands around the lists, driven through the real controls: group
// commands on the record view's fixed categories, the card view's export
// button, the row counter after a new row, and the list while a row-change
// question is open.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

#include "editing/EditingFixture.h"
#include "support/ScriptedFileDialogs.h"

namespace {

class ListCommands : public EditingWindow {
protected:
    // The columns whose first row reads the text, each checked to have room
    // for it whole.
    int columnsShowingWhole(const QString& text) const {
        const QFontMetrics font(main_->sgList->font());
        const int margin = main_->sgList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin,
                                                               nullptr, main_->sgList) +
                           1;
        int columns = 0;
        for (int col = 0; col < list()->colCount(); ++col) {
            if (list()->cell(col, 1) != text) continue;
            ++columns;
            EXPECT_GE(main_->sgList->columnWidth(col), font.horizontalAdvance(text) + 2 * margin)
                << list()->cell(col, 0).toStdString();
        }
        return columns;
    }
    void SetUp() override {
        EditingWindow::SetUp();
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    }
};

TEST_F(ListCommands, GroupCommandsAreOffOnTheRecordViewsFixedCategories) {
    addSampleAddressBook();
    addCall(1, 1);
    addRecording(5, 1);
    main_->LoadCardTree();
    selectNode(QStringLiteral("朋友"));
    ASSERT_TRUE(main_->tlbTreeModifySub->isEnabled());
    click(main_->RecordBtn);
    const QString categories[] = {QStringLiteral("已接电话录音"), QStringLiteral("已拨电话录音")};
    for (const QString& category : categories) {
        selectNode(category);
        ASSERT_EQ(selectedName(), category);
        for (QToolButton* button : {main_->tlbTreeUpSub, main_->tlbTreeDownSub,
                                    main_->tlbTreeRemoveSub, main_->tlbTreeModifySub})
            EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
        EXPECT_FALSE(main_->pmiTreeRemoveSub->isEnabled());
        EXPECT_FALSE(main_->pmiTreeEdit->isEnabled());
    }
}

TEST_F(ListCommands, TheCardViewsExportButtonMakesTheFirstBackupOfItsMenu) {
    addSampleAddressBook();
    main_->LoadCardTree();
    ASSERT_TRUE(main_->ExportBtn->isVisible());
    ScopedScriptedFileDialogs dialogs;
    // A menu that pops up instead is closed again, so that the test goes on.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    // The button itself, left of its menu arrow.
    QTest::mouseClick(main_->ExportBtn, Qt::LeftButton, {},
                      QPoint(main_->ExportBtn->width() / 4, main_->ExportBtn->height() / 2));
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral(" 导出备份 "));
}

TEST_F(ListCommands, TheCounterCountsTheFirstRowAddedToAnEmptyCategory) {
    seed("INSERT INTO GrpResource VALUES (4, '新闻', 0, 4, 0)");
    main_->LoadCardTree();
    selectNode(QStringLiteral("新闻"));
    click(main_->tlbEditAddRecord);
    EXPECT_EQ(main_->lblCount->text(), QStringLiteral("共1条 已选1 条  第1 条"));
}

TEST_F(ListCommands, ARowClickedWhileTheQuestionIsOpenIsNotHighlighted) {
    addCall(1, 1);
    for (int id = 5; id <= 9; ++id) addRecording(id, 1);
    main_->LoadRecordTree();
    selectNode(QStringLiteral("通话录音管理"));
    clickRow(3);
    ASSERT_NO_FATAL_FAILURE(typeIntoEditor(0, QStringLiteral("note")));
    const QString edited = list()->cell(0, 3), clicked = list()->cell(0, 5);
    QItemSelectionModel* shown = main_->sgList->selectionModel();
    QStringList highlightedWhileAsked;
    messages.whileShown = [&](const RecordedBox&) {
        for (const QModelIndex& index : shown->selectedRows())
            highlightedWhileAsked << list()->cell(0,
                                                  main_->sgList->gridModel()->gridRow(index.row()));
    };
    messages.answer(platform::IDYES);
    clickRow(5);
    messages.whileShown = nullptr;
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(highlightedWhileAsked, QStringList{edited});
    EXPECT_EQ(list()->cell(0, list()->row()), clicked);
    EXPECT_EQ(rows("SELECT VRec_Note FROM VoiceRecord WHERE VRec_Id = " + edited.trimmed()),
              QStringList{"note"});
}

// A mobile number with its country code shows whole in the card and staff
// lists.
TEST_F(ListCommands, AMobileNumberWithItsCountryCodeShowsWhole) {
    addSampleAddressBook();
    seed("UPDATE BusinessCard SET BC_Mobile = '+8613910047514', BC_Mobile2 = '+8613910047514'");
    seed("UPDATE Staff SET SC_Mobile = '+8613910047514', SC_Mobile2 = '+8613910047514'");
    main_->LoadCardTree();
    for (const char* node : {"朋友", "总部"}) {
        selectNode(QString::fromUtf8(node));
        EXPECT_EQ(columnsShowingWhole(QStringLiteral("+8613910047514")), 2) << node;
    }
}

// Phone numbers as long as they ordinarily come show whole: in the card
// list's columns and in the record search bar's field.
TEST_F(ListCommands, TheLongestOrdinaryPhoneNumbersShowWhole) {
    addSampleAddressBook();
    seed(
        "UPDATE BusinessCard SET BC_Phone = '0755-88889999', BC_Mobile = '0755-88889999', "
        "BC_HomePhone = '0755-88889999', BC_Fax = '0755-88889999', "
        "BC_AnotherPhone = '0755-88889999'");
    main_->LoadCardTree();
    selectNode(QStringLiteral("朋友"));
    EXPECT_EQ(columnsShowingWhole(QStringLiteral("0755-88889999")), 5);
    // The field scrolls nothing out of sight: the last digit's cursor stands
    // a whole number's width from the left.
    click(main_->RecordBtn);
    QLineEdit* phone = main_->PhoneEdt;
    ASSERT_TRUE(phone->isVisible());
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("075588889999"));
    ASSERT_EQ(phone->text(), QStringLiteral("075588889999"));
    EXPECT_GE(phone->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(),
              phone->fontMetrics().horizontalAdvance(phone->text()));
}

}  // namespace
