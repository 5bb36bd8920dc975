/*
 * Checks shell::guardedDispatch, which runs an event delivery and passes anything thrown out of it
 * to the handler set with shell::setExceptionHandler, along with the receiving object and a
 * message. Throwing calls its fail callback on QEvent::User, so each test chooses what is thrown.
 * The fixture records handler calls in Caught and clears the handler in TearDown, so the default
 * path is not masked. With no handler set, the error shows in one OK box with an error icon and
 * the program is ended once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <stdexcept>

#include "core/AppException.h"
#include "shell/EventGuard.h"
#include "support/ScriptedMessages.h"

namespace {

// An object whose event handler fails the way a faulty command would.
class Throwing : public QObject {
public:
    std::function<void()> fail;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) fail();
        return QObject::event(e);
    }
};

bool dispatchUserEvent(Throwing& target) {
    QEvent event(QEvent::User);
    // The result is notify's answer when nothing is thrown, and false when the handler took an
    // exception.
    return shell::guardedDispatch(
        &target, [&] { return QApplication::instance()->notify(&target, &event); });
}

struct Caught {
    QObject* sender = nullptr;
    QString message;
    int calls = 0;
};

class EventGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::setExceptionHandler([this](QObject* sender, const QString& message) {
            caught.sender = sender;
            caught.message = message;
            ++caught.calls;
        });
    }
    void TearDown() override { shell::setExceptionHandler({}); }
    Caught caught;
    Throwing target;
};

TEST_F(EventGuardTest, StandardExceptionReachesTheHandler) {
    target.fail = [] { throw std::runtime_error("disk full"); };
    EXPECT_FALSE(dispatchUserEvent(target));
    EXPECT_EQ(caught.calls, 1);
    EXPECT_EQ(caught.sender, &target);
    EXPECT_EQ(caught.message, "disk full");
}

TEST_F(EventGuardTest, AppExceptionGivesItsMessage) {
    target.fail = [] { throw AppException(2, QStringLiteral("打开参数文件出错!")); };
    dispatchUserEvent(target);
    EXPECT_EQ(caught.message, QStringLiteral("打开参数文件出错!"));
}

TEST_F(EventGuardTest, AnyOtherThrownValueStillCaught) {
    // A thrown value that is no exception still gives a non-empty message.
    target.fail = [] { throw 42; };
    dispatchUserEvent(target);
    EXPECT_EQ(caught.calls, 1);
    EXPECT_FALSE(caught.message.isEmpty());
}

TEST_F(EventGuardTest, NormalEventsPassUntouched) {
    target.fail = [] {};
    EXPECT_TRUE(dispatchUserEvent(target));
    EXPECT_EQ(caught.calls, 0);
}

TEST(EventGuardDefault, WithoutHandlerShowsErrorAndEnds) {
    ScopedScriptedMessages messages;
    Throwing target;
    target.fail = [] { throw std::runtime_error("broken"); };
    dispatchUserEvent(target);
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, "broken");
    EXPECT_EQ(messages.boxes[0].icon(), platform::MB_ICONERROR);
    EXPECT_EQ(messages.boxes[0].buttons(), platform::MB_OK);
    EXPECT_EQ(messages.terminations, 1);
}

}  // namespace
