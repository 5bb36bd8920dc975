// The real message boxes, answered by the keys and clicks a user gives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/MessageService.h"

namespace {

// Acts on the box once it shows; the service's own modal loop runs it.
void whenTheBoxShows(const std::function<void(QMessageBox&)>& act) {
    // Posts a zero-delay timer that runs once the service's modal loop is turning. If no
    // QMessageBox is the active modal widget yet, it posts itself again and retries on a later
    // turn.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            whenTheBoxShows(act);
            return;
        }
        act(*box);
    });
}

// One answer case: the button flags passed to MessageBox, the action taken on the shown box, and
// the return code expected.
struct AnswerCase {
    const char* name;
    unsigned buttons;
    std::function<void(QMessageBox&)> act;
    int answer;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

void press(QMessageBox& box, QMessageBox::StandardButton which) {
    QTest::mouseClick(box.button(which), Qt::LeftButton);
}

class RealMessageBox : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RealMessageBox, AnswersWhatTheUserDid) {
    const AnswerCase& c = GetParam();
    whenTheBoxShows(c.act);
    // The icon flag is added to every case's buttons, and the expected answer still depends only
    // on the buttons and the user's action.
    EXPECT_EQ(platform::MessageBox(QStringLiteral("要保存吗?"), QStringLiteral("警告"),
                                   c.buttons | platform::MB_ICONINFORMATION),
              c.answer);
}

// Shared by several cases, Escape and closing the frame both leave the box without pressing a
// button; those cases expect IDCANCEL.
const auto escape = [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); };
const auto closeFrame = [](QMessageBox& box) { box.close(); };

INSTANTIATE_TEST_SUITE_P(
    Answers, RealMessageBox,
    ::testing::Values(
        AnswerCase{"YesNoYes", platform::MB_YESNO,
                   [](QMessageBox& box) { press(box, QMessageBox::Yes); }, platform::IDYES},
        AnswerCase{"YesNoNo", platform::MB_YESNO,
                   [](QMessageBox& box) { press(box, QMessageBox::No); }, platform::IDNO},
        // Leaving a Yes/No box is neither answer.
        AnswerCase{"YesNoEscape", platform::MB_YESNO, escape, platform::IDCANCEL},
        AnswerCase{"YesNoClosed", platform::MB_YESNO, closeFrame, platform::IDCANCEL},
        AnswerCase{"YesNoEnterIsYes", platform::MB_YESNO,
                   [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
                   platform::IDYES},
        AnswerCase{"OkCancelEscape", platform::MB_OKCANCEL, escape, platform::IDCANCEL},
        AnswerCase{"OkCancelOk", platform::MB_OKCANCEL,
                   [](QMessageBox& box) { press(box, QMessageBox::Ok); }, platform::IDOK}),
    [](const auto& info) { return std::string(info.param.name); });

// A Yes/No box shows its two buttons only.
TEST(RealMessageBoxButtons, AYesNoBoxShowsYesAndNoOnly) {
    QStringList shown;
    whenTheBoxShows([&shown](QMessageBox& box) {
        // Only visible buttons are recorded, so hidden buttons the box may hold do not count. No
        // is then pressed so the modal call returns.
        for (QAbstractButton* button : box.buttons())
            if (button->isVisible()) shown << button->text();
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    });
    platform::MessageBox(QStringLiteral("要保存吗?"), QStringLiteral("警告"), platform::MB_YESNO);
    shown.sort();
    // The expected texts come from a plain QMessageBox with Yes and No, so the check holds
    // whatever language the buttons show. Both lists are sorted so their order does not matter.
    QMessageBox reference;
    reference.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QStringList expected{reference.button(QMessageBox::Yes)->text(),
                         reference.button(QMessageBox::No)->text()};
    expected.sort();
    EXPECT_EQ(shown, expected);
}

}  // namespace
