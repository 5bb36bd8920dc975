// Merges that a machine interrupts: a process killed at any moment of a
// merge, and a disk that fills up during one. The user database must stay
// whole and hold each merge's rows all or not at all.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "database/Dbmanage.h"
#include "support/DbFixture.h"
#include "support/FullDisk.h"
#include "support/TempProgramFolder.h"

namespace {

const char* const kUserEnv = "TC_PROBE_USER_DB";
const char* const kReceivedEnv = "TC_PROBE_RECEIVED_DB";
constexpr int kCalls = 1500;
constexpr int kWords = 500;

// A received database whose every row carries the marker in its phone
// number or title, so the rows of each merge can be counted afterwards.
void fillReceived(const QString& path, const QString& marker) {
    sqliteExec(path,
               QStringLiteral(
                   "BEGIN;"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO CallRecord SELECT i, i %% 2, '1', '张三', '%2-' || i, "
                   "'2026-12-01 10:00:00', i, 0, 0 FROM n;"
                   "INSERT INTO VoiceRecord SELECT CRec_Id, CRec_Id, '%2-' || CRec_Id || '.spx', "
                   "'2026-12-01 10:00:00', 3, 0, 'note' FROM CallRecord;"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %3) "
                   "INSERT INTO LeaveWord SELECT i, 'w.spx', '%2', '2026-12-02', i, 0 FROM n;"
                   "COMMIT;")
                   .arg(kCalls)
                   .arg(marker)
                   .arg(kWords)
                   .replace("%%", "%"));
}

int count(const QString& path, const QString& sql) {
    const QStringList rows = sqliteRows(path, sql);
    return rows.isEmpty() ? -1 : rows.first().toInt();
}

// The rows one merge of `marker` left: calls, recordings, voice messages.
struct MergedRows {
    int calls, recordings, words;
};
MergedRows mergedRows(const QString& user, const QString& marker) {
    return {
        count(user, "SELECT count(*) FROM CallRecord WHERE CRec_Phone LIKE '" + marker + "-%'"),
        count(user, "SELECT count(*) FROM VoiceRecord WHERE VRec_RecFile LIKE '" + marker + "-%'"),
        count(user, "SELECT count(*) FROM LeaveWord WHERE LW_Title = '" + marker + "'")};
}

void expectAllOrNone(const QString& user, const QString& marker) {
    const MergedRows rows = mergedRows(user, marker);
    EXPECT_TRUE(rows.calls == 0 || rows.calls == kCalls) << marker.toStdString() << rows.calls;
    EXPECT_EQ(rows.recordings, rows.calls) << marker.toStdString();
    EXPECT_TRUE(rows.words == 0 || rows.words == kWords) << marker.toStdString() << rows.words;
}

// Runs this test program again as the merging process.
class MergeChild {
public:
    MergeChild(const QString& user, const QString& received) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(kUserEnv, user);
        env.insert(kReceivedEnv, received);
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(),
                       {"--gtest_filter=MergeKillProbeChild.MergesForTheParent"});
    }
    bool started() { return process_.waitForStarted(10000); }
    void kill() { process_.kill(); }
    bool finished() { return process_.waitForFinished(20000); }
    bool completed() const {
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

private:
    QProcess process_;
};

TEST(MergeKillProbe, AMergeKilledAtAnyMomentLeavesAllOrNoneOfItsRows) {
    TempProgramFolder folder;
    const QString user = folder.copyTemplate("user.db");
    // The first merge runs to its end and tells how long a merge takes.
    const QString first = folder.copyTemplate("Rec0.bin");
    fillReceived(first, "m0");
    QElapsedTimer clock;
    clock.start();
    MergeChild whole(user, first);
    ASSERT_TRUE(whole.finished() && whole.completed());
    const int span = int(clock.elapsed());
    expectAllOrNone(user, "m0");
    ASSERT_EQ(mergedRows(user, "m0").calls, kCalls);

    QRandomGenerator random(20261214);
    int killed = 0;
    for (int run = 1; run <= 8; ++run) {
        const QString marker = QStringLiteral("m%1").arg(run);
        const QString received = folder.copyTemplate(QStringLiteral("Rec%1.bin").arg(run));
        fillReceived(received, marker);
        MergeChild child(user, received);
        ASSERT_TRUE(child.started());
        QThread::msleep(random.bounded(span + 1));
        child.kill();
        ASSERT_TRUE(child.finished());
        killed += !child.completed();
        EXPECT_EQ(sqliteRows(user, "PRAGMA integrity_check"), QStringList{"ok"});
        for (int seen = 0; seen <= run; ++seen)
            expectAllOrNone(user, QStringLiteral("m%1").arg(seen));
    }
    // Most moments fall inside a merge; a probe that never hit one proved nothing.
    EXPECT_GT(killed, 0);
}

// Not a test of its own: the body of the merging process above.
TEST(MergeKillProbeChild, MergesForTheParent) {
    const QString user = qEnvironmentVariable(kUserEnv);
    if (user.isEmpty()) GTEST_SKIP() << "runs only as the child of the kill probe";
    TDBApp db(user);
    ASSERT_TRUE(db.IsOpen());
    const QString received = qEnvironmentVariable(kReceivedEnv);
    ASSERT_NE(db.ImportRecords(received), TDBApp::kMergeFailed);
    ASSERT_NE(db.MergeLeaveWords(received), TDBApp::kMergeFailed);
}

class MergeOnFullDisk : public ::testing::TestWithParam<FullDisk::Kind> {};

TEST_P(MergeOnFullDisk, AMergeThatFindsNoRoomChangesNothing) {
    TempProgramFolder folder;
    const QString received = folder.copyTemplate("Rec.bin");
    fillReceived(received, "full");
    FullDisk disk(GetParam());
    const QString user = disk.file("user.db");
    ASSERT_TRUE(QFile::copy(templateDatabasePath(), user));
    const QStringList before = sqliteRows(user, "SELECT count(*) FROM CallRecord");
    {
        TDBApp db(user);
        ASSERT_TRUE(db.IsOpen());
        disk.leaveRoom(16384);
        EXPECT_EQ(db.ImportRecords(received), TDBApp::kMergeFailed);
    }
    disk.makeRoom();
    EXPECT_EQ(sqliteRows(user, "PRAGMA integrity_check"), QStringList{"ok"});
    EXPECT_EQ(sqliteRows(user, "SELECT count(*) FROM CallRecord"), before);
    TDBApp db(user);
    EXPECT_EQ(db.ImportRecords(received), -1);
    EXPECT_EQ(mergedRows(user, "full").calls, kCalls);
}

INSTANTIATE_TEST_SUITE_P(Disks, MergeOnFullDisk,
                         ::testing::Values(FullDisk::Kind::SmallTmpfs,
                                           FullDisk::Kind::FileSizeLimit),
                         [](const auto& info) { return FullDisk::name(info.param); });

}  // namespace
