#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/BusyWindow.h"

namespace {

// A top-level window with one button and a window-wide shortcut, which
// counts the close requests it accepted.
class Window : public QWidget {
public:
    Window() {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("按钮"), this);
        layout->addWidget(button);
        action = new QAction(this);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
    }
    QPushButton* button = nullptr;
    QAction* action = nullptr;
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->accept();
    }
};

// Runs `during` from the event loop while `window` is busy, as a job does
// between its steps.
void whileBusy(QWidget* window, const std::function<void()>& during) {
    const platform::BusyWindow busy(window);
    EXPECT_TRUE(platform::BusyWindow::Active());
    QTimer::singleShot(0, window, during);
    platform::BusyWindow::TakeEvents();
}

class BusyWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<Window> busy = std::make_unique<Window>();
    std::unique_ptr<Window> other = std::make_unique<Window>();
};

TEST_F(BusyWindowTest, InputOnTheBusyWindowIsTakenAndStartsNothingThenOrLater) {
    QSignalSpy clicks(busy->button, &QPushButton::clicked);
    QSignalSpy shortcuts(busy->action, &QAction::triggered);
    bool ran = false;
    whileBusy(busy.get(), [&] {
        QTest::mouseClick(busy->button, Qt::LeftButton);
        QTest::keyClick(busy->button, Qt::Key_Space);
        busy->activateWindow();
        QTest::keyClick(busy.get(), Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(busy->cursor().shape(), Qt::BusyCursor);
        ran = true;
    });
    ASSERT_TRUE(ran);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(shortcuts.count(), 0);
    EXPECT_FALSE(platform::BusyWindow::Active());
    EXPECT_NE(busy->cursor().shape(), Qt::BusyCursor);

    // Once the job has ended the window answers again.
    QTest::mouseClick(busy->button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(BusyWindowTest, OtherWindowsTakeTheirInputAsUsual) {
    QSignalSpy clicks(other->button, &QPushButton::clicked);
    whileBusy(busy.get(), [&] { QTest::mouseClick(other->button, Qt::LeftButton); });
    EXPECT_EQ(clicks.count(), 1);
}

// A window of its own that starts commands (a player beside the busy
// window) is held while any job runs, and answers again once it has ended.
TEST_F(BusyWindowTest, AWindowHeldDuringJobsTakesNoInputWhileOneRuns) {
    platform::BusyWindow::HoldDuringJobs(other.get());
    QSignalSpy clicks(other->button, &QPushButton::clicked);
    whileBusy(busy.get(), [&] { QTest::mouseClick(other->button, Qt::LeftButton); });
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(other->button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(BusyWindowTest, ACloseRequestIsCarriedOutOnceTheJobHasEnded) {
    int closesDuring = -1;
    whileBusy(busy.get(), [&] {
        busy->close();
        busy->close();
        closesDuring = busy->closes;
        EXPECT_TRUE(busy->isVisible());
    });
    EXPECT_EQ(closesDuring, 0);
    QTRY_COMPARE(busy->closes, 1);
    EXPECT_FALSE(busy->isVisible());
}

// Input that arrived while the job held the thread waits in the queue (a
// posted event here, as the window system queues it): the end of the job
// takes it, it is not carried out afterwards.
TEST_F(BusyWindowTest, InputStillQueuedAtTheJobsEndIsTakenNotReplayed) {
    QSignalSpy clicks(busy->button, &QPushButton::clicked);
    whileBusy(busy.get(), [&] {
        const QPoint at = busy->button->rect().center();
        const QPointF global = busy->button->mapToGlobal(at);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                busy->button,
                new QMouseEvent(type, at, global, Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                {}));
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(busy->button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(BusyWindowTest, AHeldCloseTakenBackIsNotCarriedOutAtTheJobsEnd) {
    bool taken = false, takenTwice = true, otherTaken = true;
    whileBusy(busy.get(), [&] {
        busy->close();
        taken = platform::BusyWindow::TakeHeldClose(busy.get());
        takenTwice = platform::BusyWindow::TakeHeldClose(busy.get());
        otherTaken = platform::BusyWindow::TakeHeldClose(other.get());
    });
    EXPECT_TRUE(taken);
    EXPECT_FALSE(takenTwice);
    EXPECT_FALSE(otherTaken);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(busy->closes, 0);
    EXPECT_TRUE(busy->isVisible());
}

// A job that can be stopped asks on a close: a No drops the request, a Yes
// has it carried out once the job has ended. An admitted widget takes its
// input during the job; the rest of the window does not.
TEST_F(BusyWindowTest, AStoppableJobAsksOnACloseAndLetsAdmittedInputThrough) {
    struct Case {
        const char* name;
        bool answer;
        int closesAfter;
    };
    for (const Case& c : {Case{"No", false, 0}, Case{"Yes", true, 1}}) {
        SCOPED_TRACE(c.name);
        busy = std::make_unique<Window>();
        auto* admitted = new QPushButton(busy.get());
        QSignalSpy admittedClicks(admitted, &QPushButton::clicked);
        QSignalSpy otherClicks(busy->button, &QPushButton::clicked);
        int asked = 0;
        int closesDuring = -1;
        {
            platform::BusyWindow job(busy.get());
            job.Admit(admitted);
            job.AskOnClose([&] {
                ++asked;
                // A second request while the question shows asks nothing more.
                busy->close();
                return c.answer;
            });
            QTimer::singleShot(0, busy.get(), [&] {
                QTest::mouseClick(admitted, Qt::LeftButton);
                QTest::mouseClick(busy->button, Qt::LeftButton);
                busy->close();
                closesDuring = busy->closes;
            });
            platform::BusyWindow::TakeEvents();
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(closesDuring, 0);
        EXPECT_EQ(admittedClicks.count(), 1);
        EXPECT_EQ(otherClicks.count(), 0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(busy->closes, c.closesAfter);
    }
}

// A close that is still queued as the job ends reaches the scope's end after
// the job's parts are gone (they are declared after the scope, as a worker
// is): it asks no question of them and is carried out after the job.
TEST_F(BusyWindowTest, ACloseQueuedAsTheJobEndsAsksNothingOfTheEndedJob) {
    struct Job {
        bool stopped = false;
    };
    int questions = 0;
    {
        platform::BusyWindow scope(busy.get());
        auto job = std::make_unique<Job>();
        scope.AskOnClose([&questions, part = job.get()] {
            ++questions;
            part->stopped = true;
            return true;
        });
        QCoreApplication::postEvent(busy.get(), new QCloseEvent);
        // The job's parts end before the scope does.
        job.reset();
    }
    EXPECT_EQ(questions, 0);
    QTRY_COMPARE(busy->closes, 1);
}

// Input-method text is typed input like a key.
TEST_F(BusyWindowTest, InputMethodTextOnTheBusyWindowIsTaken) {
    auto* field = new QLineEdit(busy.get());
    field->show();
    whileBusy(busy.get(), [&] {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("同"));
        QCoreApplication::sendEvent(field, &commit);
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QString());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("同"));
    QCoreApplication::sendEvent(field, &commit);
    EXPECT_EQ(field->text(), QStringLiteral("同"));
}

TEST_F(BusyWindowTest, NestedJobsKeepTheWindowBusyUntilTheOuterEnds) {
    QSignalSpy clicks(busy->button, &QPushButton::clicked);
    {
        const platform::BusyWindow outer(busy.get());
        whileBusy(busy.get(), [] {});
        QTimer::singleShot(0, busy.get(), [&] { QTest::mouseClick(busy->button, Qt::LeftButton); });
        platform::BusyWindow::TakeEvents();
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_EQ(busy->cursor().shape(), Qt::BusyCursor);
    }
    EXPECT_NE(busy->cursor().shape(), Qt::BusyCursor);
    QTest::mouseClick(busy->button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
