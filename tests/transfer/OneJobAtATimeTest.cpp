// One job at a time on the window thread: the transfer window's hide step
// (merge and record tree rebuild) never runs inside a long list fill that
// lets the event loop turn; it waits until the fill has ended.
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "TransferWindowTest.h"
#include "platform/BusyWindow.h"
#include "platform/StringGrid.h"
#include "platform/StringGridView.h"
#include "support/DbFixture.h"

namespace {

constexpr int kReceivedCalls = 200000;

class OneJobAtATime : public TransferWindowTest {};

TEST_F(OneJobAtATime, TheHideTimerFiringInAListFillsPauseWaitsForTheFillToEnd) {
    // The hide timer fires only when the test says so.
    com_->tmrTransform->stop();
    sqliteExec(userDb(),
               "BEGIN;" +
                   QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                  "FROM n WHERE i < 10) INSERT INTO CallRecord SELECT "
                                  "900000 + i, 0, '1', '本机' || i, '2001', "
                                  "'2026-10-01 10:00:00', 30, 0, 0 FROM n;") +
                   "COMMIT;");
    serveRecordsWithRecordings();
    // A received list long enough that its fill pauses between steps.
    sqliteExec(
        folder.file(QStringLiteral("phone.db")),
        QStringLiteral("BEGIN; WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 "
                       "FROM n WHERE i < %1) INSERT INTO CallRecord SELECT i, 0, '1', "
                       "'来电' || i, '1001', '2026-11-01 10:00:00', 30, 0, 0 FROM n; COMMIT;")
            .arg(99 + kReceivedCalls));
    prepareFetch({kCallRecordingA});
    phone.setPacing(0);
    com_->StartReceive(false);
    ASSERT_TRUE(pumpUntil([this] { return !com_->WorkerRunning(); }));
    ASSERT_TRUE(com_->isVisible());

    // The record view is rebuilt from the received database; once its list
    // fill has paused with its rows made, the hide timer is due at once.
    platform::StringGrid* grid = main_->sgList->grid();
    bool firedInFill = false;
    QTimer inFill;
    inFill.setInterval(0);
    QObject::connect(&inFill, &QTimer::timeout, [&] {
        if (!platform::BusyWindow::Active() || grid->rowCount() < kReceivedCalls) return;
        firedInFill = true;
        inFill.stop();
        com_->tmrTransform->start(0);
    });
    inFill.start();
    QTest::mouseClick(main_->RecordBtn, Qt::LeftButton);
    ASSERT_TRUE(firedInFill);
    ASSERT_TRUE(waitHidden(60000));
    com_->tmrTransform->stop();
    QCoreApplication::processEvents();

    // The list shows the merged records, as many as the database holds.
    EXPECT_EQ(main_->CurrentDbFile, userDb());
    const int stored = userRows("SELECT COUNT(*) FROM CallRecord").value(0).toInt();
    EXPECT_GT(stored, kReceivedCalls);
    EXPECT_EQ(grid->rowCount() - 1, stored);
}

}  // namespace
