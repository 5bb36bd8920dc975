// The main window's place on the screen when it opens, and its end: no
// application signal reaches it once its destruction has begun.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "ViewWindowFixture.h"
#include "platform/StringGridView.h"
#include "shell/UnitMain.h"
#include "support/ScriptedMessages.h"
#include "support/TempProgramFolder.h"

namespace {

// The window as it opens, before anyone logs in.
using MainWindowLifetime = ViewWindow;

// The window's first widgets go while the editor grid still stands: focus
// reaching the editor then must not run the editor's entry any more, whose
// window is no longer one.
TEST_F(MainWindowLifetime, FocusMovingWhileTheWindowIsDestroyedReachesNoHandler) {
    QPointer<platform::StringGridView> edit = main_->sgEdit;
    edit->setEnabled(false);
    bool reached = false;
    bool editorEnabledAfter = false;
    auto* sentinel = new QObject(main_->RecordBtn);
    QObject::connect(sentinel, &QObject::destroyed, [&] {
        if (!edit) return;
        reached = true;
        emit qApp->focusChanged(nullptr, edit);
        editorEnabledAfter = edit->isEnabled();
    });
    main_.reset();
    frmMain = nullptr;
    ASSERT_TRUE(reached) << "the tree went after the editor";
    EXPECT_FALSE(editorEnabledAfter);
}

// A screen narrower than the window's design size: the window opens within
// the screen's available area, and can be made as small as it.
TEST_F(MainWindowLifetime, TheWindowOpensWithinTheScreensAvailableArea) {
    const QRect area = main_->screen()->availableGeometry();
    EXPECT_LE(main_->width(), area.width());
    EXPECT_LE(main_->height(), area.height());
    EXPECT_LE(main_->minimumSizeHint().width(), 1280);
}

}  // namespace
