// A fetch into a recording folder whose disk another program fills for a
// moment: through the real windows, against the simulated telephone, with
// the user's `record` folder a link to a small tmpfs.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <set>

#include "TransferWindowTest.h"
#include "platform/DiskSpace.h"
#include "support/DbFixture.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "transfer/TransferText.h"

namespace {

constexpr int kCalls = 60;
const char* const kVoiceRows =
    "SELECT VRec_RecFile, VRec_RecDate, VRec_RecSeconds, VRec_Note FROM VoiceRecord "
    "ORDER BY VRec_RecFile";

QString remotePath(int i) {
    return QStringLiteral("/mnt/mmc/record/day%1/r%2.spx").arg(i % 3).arg(i);
}

class FullDiskFetch : public TransferWindowTest {
protected:
    // Sixty calls, each with a recording of 6,000 bytes on the telephone.
    QStringList serveSixtyRecordings() {
        QString sql;
        QStringList paths;
        for (int i = 1; i <= kCalls; ++i) {
            sql += QStringLiteral(
                       "INSERT INTO CallRecord VALUES (%1, 0, '1', '名%1', '100%1', "
                       "'2026-12-01 10:00:00', 30, 20, 0);"
                       "INSERT INTO VoiceRecord VALUES (%1, %1, '%2', '2026-12-01 10:00:%3', "
                       "20, 0, '注%1');")
                       .arg(i)
                       .arg(remotePath(i))
                       .arg(i % 60, 2, 10, QLatin1Char('0'));
            phone.addRecording(remotePath(i), recordingBytes(char(i)));
            paths << remotePath(i);
        }
        serveDatabase(sql);
        return paths;
    }
    // The recordings named in the recording folder (no partial files), by
    // their telephone path.
    std::set<QString> named(const QString& folder) const {
        std::set<QString> found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(folder).relativeFilePath(it.next());
            if (relative.endsWith(".spx")) found.insert("/mnt/mmc/record/" + relative);
        }
        return found;
    }
};

// The disk fills once five recordings are in, and is freed only once the
// fetch has met it. No recording takes its name short: each named one holds
// the telephone's bytes and has the telephone's row, nothing else is left in
// the folder, the full disk is said with its folder, and every recording that
// did not arrive whole is counted to be received again.
TEST_F(FullDiskFetch, ARecordingNotWrittenWholeTakesNoNameNorRowAndIsCounted) {
    FullDisk disk(FullDisk::Kind::SmallTmpfs, qint64(4) << 20);
    if (disk.kind() != FullDisk::Kind::SmallTmpfs) GTEST_SKIP() << "needs a tmpfs mount (root)";
    const QString record = QDir::cleanPath(main_->RecordDir);
    ASSERT_TRUE(QDir(record).removeRecursively());
    ASSERT_TRUE(QFile::link(disk.path(), record));
    const QStringList paths = serveSixtyRecordings();
    // Slow enough that the fetch is still running when the disk fills.
    phone.setPacing(60000);
    prepareFetch(paths);

    com_->StartReceive(false);
    ASSERT_TRUE(pumpUntil([&] { return named(disk.path()).size() >= 5; }));
    ASSERT_LT(named(disk.path()).size(), size_t(kCalls));
    // Another program fills the disk, to its last byte.
    QProcess::execute("dd", {"if=/dev/zero", "of=" + disk.file("filler"), "bs=64k"});
    ASSERT_TRUE(pumpUntil([&] { return !com_->WorkerRunning(); }));
    disk.makeRoom();
    ASSERT_TRUE(waitHidden());

    const std::set<QString> arrived = named(disk.path());
    for (int i = 1; i <= kCalls; ++i) {
        if (arrived.count(remotePath(i))) {
            EXPECT_TRUE(readFileBytes(record + remotePath(i).mid(15)) == recordingBytes(char(i)))
                << remotePath(i).toStdString();
        }
    }
    int files = 0;
    for (QDirIterator it(disk.path(), QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++files;
    EXPECT_EQ(files, int(arrived.size()));
    QStringList phoneRows;
    for (const QString& row : sqliteRows(folder.file("phone.db"), kVoiceRows))
        if (arrived.count(row.section('|', 0, 0))) phoneRows << row;
    EXPECT_EQ(userRows(kVoiceRows), phoneRows);
    EXPECT_EQ(texts(),
              (QStringList{QStringLiteral("接收数据错!\n") + platform::NoRoomText(main_->RecordDir),
                           transfertext::MissingRecordingsText(kCalls - int(arrived.size()))}));
}

}  // namespace
